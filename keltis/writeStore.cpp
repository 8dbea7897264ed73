#include "writeStore.h"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "TokenReader.h"
#include "readPayload.h"

namespace keltis {

namespace {

using abx::DataType;
using abx::TokenKind;

// What the writer does where the original's bytes reach `offset`.
struct Action {
    enum Kind { REMOVE_ELEMENT, REMOVE_TOKEN, REPLACE_ATTRIBUTE, INSERT_CHILDREN };
    std::size_t offset;
    Kind kind;
    std::uint32_t item;  // the element or attribute
};

class StoreWriter {
public:
    StoreWriter(const Store& edited, const std::function<void(std::string_view)>& to)
        : store(edited), bytes(edited.bytes), defs(edited.definitions), write(to) {}

    void run() {
        std::vector<Action> actions = collect();
        std::size_t at = 0;
        // Invariant: the bytes before `at` are written, and `table` is the output's table there.
        for (const Action& action : actions) {
            if (action.offset < at) continue;  // inside an element removed whole
            pass(at, action.offset);
            at = action.offset;
            switch (action.kind) {
            case Action::REMOVE_ELEMENT: at = drop(store.elements[action.item].end()); break;
            case Action::REMOVE_TOKEN: at = drop(TokenReader::attributeAt(bytes, at).end); break;
            case Action::REPLACE_ATTRIBUTE: {
                const Token original = TokenReader::attributeAt(bytes, at);
                const std::size_t before = table.size();
                writeAttribute(store.attributes[action.item], &original);
                keepsNumbering(before, original.end);
                at = original.end;
                break;
            }
            case Action::INSERT_CHILDREN: {
                const std::size_t before = table.size();
                store.forEachChild(action.item, [this](std::uint32_t child) {
                    if (store.elements[child].added()) writeAdded(child);
                });
                keepsNumbering(before, at);
                break;
            }
            }
        }
        pass(at, bytes.size());
        flush();
    }

private:
    std::vector<Action> collect() const {
        std::vector<Action> actions;
        for (std::uint32_t i = 1; i < store.elements.size(); ++i) {
            const StoreElement& e = store.elements[i];
            if (e.added()) continue;
            if (e.deleted())
                actions.push_back({e.start, Action::REMOVE_ELEMENT, i});
            else if (e.gainsChildren)
                actions.push_back({e.endTag, Action::INSERT_CHILDREN, i});
        }
        for (std::uint32_t i = 0; i < store.attributes.size(); ++i) {
            const StoreAttribute& a = store.attributes[i];
            if (a.edited && !a.deleted && a.token != ADDED) actions.push_back({a.token, Action::REPLACE_ATTRIBUTE, i});
        }
        for (const std::size_t token : store.removedTokens) actions.push_back({token, Action::REMOVE_TOKEN, 0});
        std::sort(actions.begin(), actions.end(), [](const Action& a, const Action& b) { return a.offset < b.offset; });
        return actions;
    }

    // The original's bytes [from, to), which start at a token (or hold the magic).
    void pass(std::size_t from, std::size_t to) {
        if (aligned) {
            put(bytes.substr(from, to - from));
            for (; nextDefinition < defs.size() && defs[nextDefinition].offset < to; ++nextDefinition)
                add(defs[nextDefinition].text);
            return;
        }
        // The original's tokens are read once, from its first START_DOCUMENT on, through those left out.
        if (!tokens) tokens.emplace(bytes, store.body);
        while (!tokens->ended() && tokens->position() < from) tokens->next();
        std::size_t copied = from;
        while (!tokens->ended() && tokens->position() < to) {
            const Token& token = tokens->next();
            for (unsigned f = 0; f < token.fieldCount; ++f) {
                const InternedField& field = token.fields[f];
                put(bytes.substr(copied, field.offset - copied));
                writeField(field);
                copied = field.offset + field.size;
            }
        }
        put(bytes.substr(copied, to - copied));
        while (nextDefinition < defs.size() && defs[nextDefinition].offset < to) ++nextDefinition;
    }

    // Leaves out the original's bytes from the writer's place to `to`; returns `to`.
    std::size_t drop(std::size_t to) {
        for (; nextDefinition < defs.size() && defs[nextDefinition].offset < to; ++nextDefinition) aligned = false;
        return to;
    }

    // After new tokens that stand for the original's up to `to`: whether the table still numbers as
    // the original's does, which holds when they defined just what the original's defined there.
    void keepsNumbering(std::size_t tableBefore, std::size_t to) {
        std::size_t k = tableBefore;
        for (; nextDefinition < defs.size() && defs[nextDefinition].offset < to; ++nextDefinition, ++k)
            if (k >= table.size() || table[k] != defs[nextDefinition].text) aligned = false;
        if (k != table.size()) aligned = false;
    }

    // An interned field of the original, as the output's table can give it.
    void writeField(const InternedField& field) {
        if (field.defines) {
            put(bytes.substr(field.offset, field.size));
            add(field.defined);
            return;
        }
        const std::string_view text = defs[field.index].text;
        if (field.index < table.size() && table[field.index] == text)
            put(bytes.substr(field.offset, field.size));
        else
            writeNewField(text);
    }
    void writeNewField(std::string_view text) {
        const auto found = firstIndex.find(text);
        if (found != firstIndex.end() && found->second < abx::NEW_STRING_MARKER) {
            putShort(found->second);
            return;
        }
        putShort(abx::NEW_STRING_MARKER);
        putShort(text.size());
        put(text);
        add(text);
    }

    // An attribute's token; `original` is the token it replaces, whose name field it keeps, and
    // whose interned value too when the value is that string still.
    void writeAttribute(const StoreAttribute& attribute, const Token* original) {
        putByte(abx::tokenByte(TokenKind::ATTRIBUTE, attribute.type));
        if (original)
            writeField(original->fields[0]);
        else
            writeNewField(attribute.name);
        if (attribute.type == DataType::INTERNED_STRING) {
            if (original && original->type() == DataType::INTERNED_STRING && store.textOf(original->fields[1]) == attribute.payload)
                writeField(original->fields[1]);
            else
                writeNewField(attribute.payload);
            return;
        }
        if (abx::hasCountedPayload(attribute.type)) putShort(attribute.payload.size());
        put(attribute.payload);  // a string's or byte array's bytes, a number's, or nothing
    }

    // An added element and everything under it, which is added too.
    void writeAdded(std::uint32_t top) {
        store.walk(
            top,
            [this](std::uint32_t id, std::size_t) {
                const StoreElement& e = store.elements[id];
                putByte(abx::tokenByte(TokenKind::START_TAG, DataType::INTERNED_STRING));
                writeNewField(store.name(id));
                for (std::uint32_t i = e.firstAttribute; i < e.firstAttribute + e.attributeCount; ++i)
                    if (!store.attributes[i].deleted) writeAttribute(store.attributes[i], nullptr);
                return true;
            },
            [this](std::uint32_t id, std::size_t) {
                putByte(abx::tokenByte(TokenKind::END_TAG, DataType::INTERNED_STRING));
                writeNewField(store.name(id));
            });
    }

    void add(std::string_view text) {
        firstIndex.try_emplace(text, static_cast<std::uint32_t>(table.size()));
        table.push_back(text);
    }

    // Small pieces are gathered; long runs of the original go out as they stand.
    void put(std::string_view piece) {
        if (piece.size() >= LONG_RUN) {
            flush();
            write(piece);
            return;
        }
        pending.append(piece);
        if (pending.size() >= BLOCK) flush();
    }
    void putByte(std::uint8_t byte) { pending.push_back(static_cast<char>(byte)); }
    void putShort(std::size_t value) {
        pending.push_back(static_cast<char>(value >> 8 & 0xFF));
        pending.push_back(static_cast<char>(value & 0xFF));
    }
    void flush() {
        if (!pending.empty()) write(pending);
        pending.clear();
    }

    static constexpr std::size_t LONG_RUN = 64 * 1024;
    static constexpr std::size_t BLOCK = 1024 * 1024;

    const Store& store;
    std::string_view bytes;
    const std::vector<Definition>& defs;
    const std::function<void(std::string_view)>& write;
    std::string pending;
    std::vector<std::string_view> table;  // the output's interned strings so far
    std::unordered_map<std::string_view, std::uint32_t> firstIndex;
    std::size_t nextDefinition = 0;  // the original's definitions before the bytes passed
    bool aligned = true;             // table is the original's, entry for entry
    std::optional<TokenReader> tokens;  // once it is not
};

}  // namespace

void writeStore(const Store& store, const std::function<void(std::string_view)>& write) { StoreWriter(store, write).run(); }

}  // namespace keltis
