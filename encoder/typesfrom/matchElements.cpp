#include "matchElements.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "parseValue.h"
#include "renderValue.h"

namespace vantrel {

namespace {

using TextElement = RecordedText::Element;
using OriginalElement = OriginalStream::Element;

constexpr std::uint32_t NONE = OriginalStream::NONE;
// Pairs of siblings between two anchors that are scored one against the other; beyond that, the
// siblings pair in order where they are related.
constexpr std::size_t MOST_SCORED_PAIRS = 1 << 14;

// A hash of the fields mixed in so far and of `bytes`, taken eight at a time (in the machine's
// byte order: the hashes are only compared within one run).
std::uint64_t mix(std::uint64_t hash, std::string_view bytes) {
    constexpr std::uint64_t MULTIPLIER = 0x9E3779B97F4A7C15u;
    std::size_t at = 0;
    for (; at + 8 <= bytes.size(); at += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + at, 8);
        hash = (hash ^ word) * MULTIPLIER;
        hash ^= hash >> 32;
    }
    std::uint64_t last = 0;
    if (at < bytes.size()) std::memcpy(&last, bytes.data() + at, bytes.size() - at);
    hash = (hash ^ last) * MULTIPLIER;
    hash = (hash ^ hash >> 32 ^ bytes.size()) * MULTIPLIER;  // the length ends each field
    return hash ^ hash >> 29;
}

// The first slot to look at for a hash in an open table of mask + 1 slots: the hash's bits spread,
// so that hashes that differ in a few bits seldom take neighbouring slots.
std::size_t firstSlot(std::uint64_t hash, std::size_t mask) { return static_cast<std::size_t>((hash * 0x9E3779B97F4A7C15u) >> 32) & mask; }

using Signed = std::pair<std::uint64_t, std::size_t>;  // a signature, and the position of its sibling

// Sorts by signature, then position, as std::sort sorts pairs; many of them by their signature's
// digits from the lowest, each pass keeping the order of the one before (a radix sort, linear).
void sortSignatures(std::vector<Signed>& items) {
    constexpr int DIGIT = 11;
    constexpr std::size_t BUCKETS = std::size_t{1} << DIGIT;
    if (items.size() < 8 * BUCKETS) {
        std::sort(items.begin(), items.end());
        return;
    }
    // Given in order of position, as alignMiddle gives them: equal signatures keep that order.
    std::vector<Signed> sorted(items.size());
    std::vector<std::size_t> starts(BUCKETS);
    for (int shift = 0; shift < 64; shift += DIGIT) {
        std::fill(starts.begin(), starts.end(), 0);
        for (const Signed& item : items) ++starts[item.first >> shift & (BUCKETS - 1)];
        std::size_t start = 0;
        for (std::size_t& bucket : starts) start += std::exchange(bucket, start);
        for (const Signed& item : items) sorted[starts[item.first >> shift & (BUCKETS - 1)]++] = item;
        items.swap(sorted);
    }
}

// Matches the children of one matched pair of elements.
class SiblingAligner {
public:
    SiblingAligner(const RecordedText& textDocument, const OriginalStream& originalStream, std::vector<ElementMatch>& found)
        : text(textDocument), original(originalStream), matches(found) {}

    // Matches the children of text element `t` with those of original element `o`, adding the
    // pairs made to `made`, whose children the caller matches in turn.
    void align(std::uint32_t t, std::uint32_t o, std::vector<std::pair<std::uint32_t, std::uint32_t>>& made) {
        pairs = &made;
        const TextElement& parent = text.elements[t];
        const OriginalElement& originalParent = original.element(o);
        textChildren.assign(text.children.begin() + parent.firstChild, text.children.begin() + parent.firstChild + parent.childCount);
        originalChildren.resize(originalParent.childCount);
        for (std::uint32_t i = 0; i < originalParent.childCount; ++i) originalChildren[i] = original.child(originalParent, i);

        std::size_t begin = 0;
        std::size_t textEnd = textChildren.size();
        std::size_t originalEnd = originalChildren.size();
        while (begin < textEnd && begin < originalEnd && unchanged(textChildren[begin], originalChildren[begin])) {
            pair(begin, begin, true);
            ++begin;
        }
        while (textEnd > begin && originalEnd > begin && unchanged(textChildren[textEnd - 1], originalChildren[originalEnd - 1])) {
            pair(textEnd - 1, originalEnd - 1, true);
            --textEnd;
            --originalEnd;
        }
        if (begin < textEnd && begin < originalEnd) alignMiddle(begin, textEnd, begin, originalEnd);
    }

private:
    bool unchanged(std::uint32_t t, std::uint32_t o) const {
        const TextElement& element = text.elements[t];
        const OriginalElement& other = original.element(o);
        if (element.attributeCount != other.attributeCount || text.name(element) != original.name(other) ||
            text.text(element) != original.text(other))
            return false;
        for (std::uint32_t i = 0; i < element.attributeCount; ++i) {
            const RecordedText::Attribute& attribute = text.attributes[element.firstAttribute + i];
            const OriginalStream::Attribute& originalAttribute = original.attribute(other, i);
            if (text.view(attribute.name) != originalAttribute.name ||
                !abx::rendersAs(originalAttribute.type, originalAttribute.payload, text.view(attribute.value)))
                return false;
        }
        return true;
    }

    // How alike two elements of one name are: first by the attributes of the text element whose
    // value the original renders the same and its first few children that are unchanged, then by
    // the attributes whose value reads back in the original's type and the same text (if any),
    // then by the attribute names in common (or none on both sides); 0 for elements that have none
    // of these; -1 for different names.
    int score(std::uint32_t t, std::uint32_t o) {
        const TextElement& element = text.elements[t];
        const OriginalElement& other = original.element(o);
        if (text.name(element) != original.name(other)) return -1;
        int same = 0;
        const std::string_view elementText = text.text(element);
        int fitting = !elementText.empty() && elementText == original.text(other) ? 1 : 0;
        int named = element.attributeCount == 0 && other.attributeCount == 0 ? 1 : 0;
        std::uint32_t hint = 0;
        for (std::uint32_t i = 0; i < element.attributeCount; ++i) {
            const RecordedText::Attribute& attribute = text.attributes[element.firstAttribute + i];
            const std::uint32_t at = original.findAttribute(other, text.view(attribute.name), hint);
            if (at == NONE) continue;
            hint = at + 1;
            ++named;
            const OriginalStream::Attribute& originalAttribute = original.attribute(other, at);
            const std::string_view value = text.view(attribute.value);
            if (abx::rendersAs(originalAttribute.type, originalAttribute.payload, value))
                ++same;
            else if (abx::parseValue(originalAttribute.type, value, payload))
                ++fitting;
        }
        return (same + alikeChildren(element, other)) * 0x10000 + std::min(fitting, 0xFF) * 0x100 + std::min(named, 0xFF);
    }

    // How many of the text element's first children are unchanged against one of the original's first.
    int alikeChildren(const TextElement& element, const OriginalElement& other) const {
        constexpr std::uint32_t FIRST = 8;
        int alike = 0;
        for (std::uint32_t i = 0; i < std::min(element.childCount, FIRST); ++i)
            for (std::uint32_t j = 0; j < std::min(other.childCount, FIRST); ++j)
                if (unchanged(text.child(element, i), original.child(other, j))) {
                    ++alike;
                    break;
                }
        return alike;
    }

    // A bit for each of the element's attribute names: elements with no bit in common share no name.
    static std::uint64_t nameBit(std::string_view name) { return std::uint64_t{1} << (mix(0xCBF29CE484222325u, name) & 63); }
    std::uint64_t textNameBits(std::uint32_t t) const {
        const TextElement& element = text.elements[t];
        std::uint64_t bits = 0;
        for (std::uint32_t i = 0; i < element.attributeCount; ++i) bits |= nameBit(text.view(text.attributes[element.firstAttribute + i].name));
        return bits;
    }
    std::uint64_t originalNameBits(std::uint32_t o) const {
        const OriginalElement& element = original.element(o);
        std::uint64_t bits = 0;
        for (std::uint32_t i = 0; i < element.attributeCount; ++i) bits |= nameBit(original.attribute(element, i).name);
        return bits;
    }

    // Elements of one name that have an attribute name in common, or one of them no attributes;
    // `bits` are the name bits of each (see textNameBits), none for no attributes.
    bool related(std::uint32_t t, std::uint32_t o, std::uint64_t textBits, std::uint64_t originalBits) const {
        if (textBits == 0 || originalBits == 0) return true;
        if ((textBits & originalBits) == 0) return false;
        const TextElement& element = text.elements[t];
        const OriginalElement& other = original.element(o);
        for (std::uint32_t i = 0; i < element.attributeCount; ++i)
            if (original.findAttribute(other, text.view(text.attributes[element.firstAttribute + i].name), i) != NONE) return true;
        return false;
    }

    // Equal for elements that are unchanged one against the other (see `unchanged`).
    std::uint64_t textSignature(std::uint32_t t) const {
        const TextElement& element = text.elements[t];
        std::uint64_t hash = mix(0xCBF29CE484222325u, text.name(element));
        for (std::uint32_t i = 0; i < element.attributeCount; ++i) {
            const RecordedText::Attribute& attribute = text.attributes[element.firstAttribute + i];
            hash = mix(mix(hash, text.view(attribute.name)), text.view(attribute.value));
        }
        return mix(hash, text.text(element));
    }

    std::uint64_t originalSignature(std::uint32_t o) {
        const OriginalElement& element = original.element(o);
        std::uint64_t hash = mix(0xCBF29CE484222325u, original.name(element));
        for (std::uint32_t i = 0; i < element.attributeCount; ++i) {
            const OriginalStream::Attribute& attribute = original.attribute(element, i);
            rendered.resize(abx::renderedSize(attribute.type, attribute.payload));
            rendered.resize(static_cast<std::size_t>(abx::renderValue(attribute.type, attribute.payload, rendered.data()) - rendered.data()));
            hash = mix(mix(hash, attribute.name), rendered);
        }
        return mix(hash, original.text(element));
    }

    void pair(std::size_t textPosition, std::size_t originalPosition, bool same) {
        const std::uint32_t t = textChildren[textPosition];
        matches[t] = {originalChildren[originalPosition], same};
        pairs->emplace_back(t, originalChildren[originalPosition]);
    }

    // Siblings unique on both sides and unchanged anchor the rest, as many as keep their order
    // (the longest increasing run of their original positions); the siblings between anchors pair
    // as alike as they are.
    void alignMiddle(std::size_t textBegin, std::size_t textEnd, std::size_t originalBegin, std::size_t originalEnd) {
        // The signatures of each side, sorted: a signature that comes once on each side is a candidate.
        std::vector<Signed> textSignatures;
        std::vector<Signed> originalSignatures;
        textSignatures.reserve(textEnd - textBegin);
        originalSignatures.reserve(originalEnd - originalBegin);
        for (std::size_t i = textBegin; i < textEnd; ++i) textSignatures.emplace_back(textSignature(textChildren[i]), i);
        for (std::size_t j = originalBegin; j < originalEnd; ++j) originalSignatures.emplace_back(originalSignature(originalChildren[j]), j);
        sortSignatures(textSignatures);
        sortSignatures(originalSignatures);
        const auto onceAt = [](const std::vector<Signed>& sorted, std::size_t k) {
            return (k == 0 || sorted[k - 1].first != sorted[k].first) && (k + 1 == sorted.size() || sorted[k + 1].first != sorted[k].first);
        };
        std::vector<std::pair<std::size_t, std::size_t>> candidates;
        for (std::size_t a = 0, b = 0; a < textSignatures.size() && b < originalSignatures.size();) {
            if (textSignatures[a].first < originalSignatures[b].first) {
                ++a;
            } else if (originalSignatures[b].first < textSignatures[a].first) {
                ++b;
            } else {
                const std::uint64_t signature = textSignatures[a].first;
                if (onceAt(textSignatures, a) && onceAt(originalSignatures, b) &&
                    unchanged(textChildren[textSignatures[a].second], originalChildren[originalSignatures[b].second]))
                    candidates.emplace_back(textSignatures[a].second, originalSignatures[b].second);
                while (a < textSignatures.size() && textSignatures[a].first == signature) ++a;
                while (b < originalSignatures.size() && originalSignatures[b].first == signature) ++b;
            }
        }
        std::sort(candidates.begin(), candidates.end());  // in text order
        // Patience sorting: tails[k] is the candidate ending the best increasing run of length k + 1.
        std::vector<std::size_t> tails;
        std::vector<std::size_t> previous(candidates.size(), SIZE_MAX);
        for (std::size_t c = 0; c < candidates.size(); ++c) {
            const auto at = std::lower_bound(tails.begin(), tails.end(), candidates[c].second,
                                             [&](std::size_t k, std::size_t value) { return candidates[k].second < value; });
            if (at != tails.begin()) previous[c] = *(at - 1);
            if (at == tails.end())
                tails.push_back(c);
            else
                *at = c;
        }
        std::vector<std::pair<std::size_t, std::size_t>> anchors;
        for (std::size_t c = tails.empty() ? SIZE_MAX : tails.back(); c != SIZE_MAX; c = previous[c]) anchors.push_back(candidates[c]);
        std::reverse(anchors.begin(), anchors.end());
        anchors.emplace_back(textEnd, originalEnd);
        std::size_t i = textBegin;
        std::size_t j = originalBegin;
        for (const auto& [anchorText, anchorOriginal] : anchors) {
            pairBetween(i, anchorText, j, anchorOriginal);
            if (anchorText < textEnd) pair(anchorText, anchorOriginal, true);
            i = anchorText + 1;
            j = anchorOriginal + 1;
        }
    }

    // The original siblings of a stretch by name, each name's in order, so that a text element
    // looks for its related one only among those of its name, and at no more than a few of them.
    // The places asked for only move forward.
    class SameNamed {
    public:
        SameNamed(const SiblingAligner& aligner, std::size_t begin, std::size_t end) : owner(aligner) {
            // Each name's places stand together in `places`, in order: counted, then placed.
            slots.assign(std::bit_ceil(2 * (end - begin)), Slot{});
            std::vector<std::uint32_t> groupOf(end - begin);
            for (std::size_t k = begin; k < end; ++k) {
                const std::string_view name = owner.original.name(owner.original.element(owner.originalChildren[k]));
                const std::uint64_t hash = mix(0xCBF29CE484222325u, name);
                Slot& slot = slots[slotOf(name, hash)];
                if (slot.group == 0) {
                    groups.push_back({name});
                    slot = {static_cast<std::uint32_t>(groups.size()), static_cast<std::uint32_t>(hash)};
                }
                groupOf[k - begin] = slot.group - 1;
                ++groups[slot.group - 1].end;  // a count, for now
            }
            std::size_t start = 0;
            for (Group& group : groups) {
                const std::size_t count = group.end;
                group.first = group.end = start;
                start += count;
            }
            places.resize(end - begin);
            for (std::size_t k = begin; k < end; ++k)
                places[groups[groupOf[k - begin]].end++] = {k, owner.originalNameBits(owner.originalChildren[k])};
        }

        // The first of the original siblings at or after `from` and before `end` that is related
        // to text element t (they have its name), among the first MOST_LOOKED_AT of its name there; `end` when none is.
        std::size_t nextRelated(std::uint32_t t, std::size_t from, std::size_t end) {
            const std::string_view name = owner.text.name(owner.text.elements[t]);
            const std::uint32_t named = slots[slotOf(name, mix(0xCBF29CE484222325u, name))].group;
            if (named == 0) return end;
            Group& group = groups[named - 1];
            while (group.first < group.end && places[group.first].position < from) ++group.first;
            const std::size_t last = std::min(group.end, group.first + MOST_LOOKED_AT);
            const std::uint64_t bits = owner.textNameBits(t);
            if (bits != 0 && lookedAt.group == &group && lookedAt.first == group.first && lookedAt.end == end && (bits & lookedAt.bits) == 0)
                return end;  // no name bit in common with any of the places that the last call looked at in vain
            Window window{&group, group.first, end, 0};
            for (std::size_t p = group.first; p < last && places[p].position < end; ++p) {
                if (owner.related(t, owner.originalChildren[places[p].position], bits, places[p].nameBits)) {
                    lookedAt = {};
                    return places[p].position;
                }
                window.bits |= places[p].nameBits;
            }
            lookedAt = window;
            return end;
        }

    private:
        static constexpr std::size_t MOST_LOOKED_AT = 16;
        struct Group {
            std::string_view name;
            std::size_t first = 0;  // into places: the first not before the last `from`
            std::size_t end = 0;
        };

        struct Slot {
            std::uint32_t group = 0;  // + 1; 0 for none
            std::uint32_t hash = 0;   // of the group's name, in part: most other names differ in it
        };

        // The slot of the group of that name, whose hash is `hash`, or the empty slot where it would go.
        std::size_t slotOf(std::string_view name, std::uint64_t hash) const {
            const std::size_t mask = slots.size() - 1;
            for (std::size_t at = firstSlot(hash, mask);; at = (at + 1) & mask) {
                const Slot& slot = slots[at];
                if (slot.group == 0 || (slot.hash == static_cast<std::uint32_t>(hash) && groups[slot.group - 1].name == name)) return at;
            }
        }

        // The places that a call looked at and found none related among: every one has attributes
        // (any element is related to one without), and `bits` are their name bits together.
        struct Window {
            const Group* group = nullptr;
            std::size_t first = 0;
            std::size_t end = 0;
            std::uint64_t bits = 0;
        };

        const SiblingAligner& owner;
        std::vector<Group> groups;
        std::vector<Slot> slots;  // at most half of them taken
        Window lookedAt;
        struct Place {
            std::size_t position;    // among the siblings
            std::uint64_t nameBits;  // of its attributes' names
        };
        std::vector<Place> places;  // each name's together
    };

    // Pairs the siblings between two anchors: first the most alike pairs that keep the order, then
    // the rest of each stretch between those in order, where related.
    void pairBetween(std::size_t textBegin, std::size_t textEnd, std::size_t originalBegin, std::size_t originalEnd) {
        if (textBegin >= textEnd || originalBegin >= originalEnd) return;
        std::map<std::size_t, std::size_t> chosen;  // text position to original position
        if ((textEnd - textBegin) * (originalEnd - originalBegin) <= MOST_SCORED_PAIRS) {
            struct Scored {
                int score;
                std::size_t textPosition, originalPosition;
            };
            std::vector<Scored> scored;
            for (std::size_t i = textBegin; i < textEnd; ++i)
                for (std::size_t j = originalBegin; j < originalEnd; ++j)
                    if (const int s = score(textChildren[i], originalChildren[j]); s > 0) scored.push_back({s, i, j});
            std::stable_sort(scored.begin(), scored.end(), [](const Scored& a, const Scored& b) { return a.score > b.score; });
            std::vector<bool> taken(originalEnd - originalBegin, false);
            for (const Scored& s : scored) {
                if (chosen.count(s.textPosition) != 0 || taken[s.originalPosition - originalBegin]) continue;
                const auto after = chosen.lower_bound(s.textPosition);
                if (after != chosen.end() && after->second < s.originalPosition) continue;
                if (after != chosen.begin() && std::prev(after)->second > s.originalPosition) continue;
                chosen.emplace(s.textPosition, s.originalPosition);
                taken[s.originalPosition - originalBegin] = true;
            }
        }
        chosen.emplace(textEnd, originalEnd);
        SameNamed sameNamed(*this, originalBegin, originalEnd);
        std::size_t i = textBegin;
        std::size_t j = originalBegin;
        for (const auto& [chosenText, chosenOriginal] : chosen) {
            // In order: each text element takes the next related original one.
            for (std::size_t next = j; i < chosenText; ++i) {
                const std::size_t k = sameNamed.nextRelated(textChildren[i], next, chosenOriginal);
                if (k == chosenOriginal) continue;
                pair(i, k, unchanged(textChildren[i], originalChildren[k]));
                next = k + 1;
            }
            if (chosenText < textEnd) pair(chosenText, chosenOriginal, unchanged(textChildren[chosenText], originalChildren[chosenOriginal]));
            i = chosenText + 1;
            j = chosenOriginal + 1;
        }
    }

    const RecordedText& text;
    const OriginalStream& original;
    std::vector<ElementMatch>& matches;
    std::vector<std::pair<std::uint32_t, std::uint32_t>>* pairs = nullptr;
    std::vector<std::uint32_t> textChildren;
    std::vector<std::uint32_t> originalChildren;
    std::string rendered;
    std::string payload;  // of a value read back in a type
};

}  // namespace

std::vector<ElementMatch> matchElements(const RecordedText& text, const OriginalStream& original) {
    std::vector<ElementMatch> matches(text.elements.size());
    matches[0] = {0, false};
    SiblingAligner aligner(text, original, matches);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pending{{0, 0}};  // matched pairs whose children are to align
    std::vector<std::pair<std::uint32_t, std::uint32_t>> made;
    while (!pending.empty()) {
        const auto [t, o] = pending.back();
        pending.pop_back();
        made.clear();
        aligner.align(t, o, made);
        pending.insert(pending.end(), made.begin(), made.end());
    }
    return matches;
}

}  // namespace vantrel
