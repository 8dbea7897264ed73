// The path language of find/findall and keltis: ElementTree's steps and predicates, and a final
// attribute step, parsed once and matched against any tree that PathTree describes.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace abx {

// A path that the language cannot read; `offset` is the byte of the path where reading stopped.
class PathError : public std::runtime_error {
public:
    PathError(const std::string& message, std::size_t at) : std::runtime_error(message), offset(at) {}
    std::size_t offset;
};

struct PathPredicate {
    enum class Kind {
        HAS_ATTRIBUTE,     // [@a]
        ATTRIBUTE_EQUALS,  // [@a='v'] or [@a="v"]
        HAS_CHILD,         // [tag] or [*]
        POSITION,          // [N]: the Nth (from 1) of its parent's children with its name
        FROM_LAST,         // [last()] (number 0) or [last()-N]
    };
    Kind kind;
    std::string name;
    std::string value;
    std::size_t number = 0;
};

struct PathStep {
    enum class Axis { CHILD, DESCENDANT, SELF };  // name, //name, .
    Axis axis = Axis::CHILD;
    std::string name;  // "*" for any element; empty for SELF
    std::vector<PathPredicate> predicates;
};

// A parsed path: steps from a context element, as ElementTree's find reads them ("a/b", "./a",
// "*", ".", ".//a", "a[@k='v'][2]"). A path that begins with "//" searches below the context, as
// ".//" does; one that begins with a single "/" is absolute: its first step is matched against the
// document's element itself (ElementTree refuses such a path on an element; `absolute` tells).
// With attributes allowed, a last step "@name" selects that attribute of each element matched.
struct ElementPath {
    bool absolute = false;
    std::vector<PathStep> steps;
    std::optional<std::string> attribute;

    // Throws PathError ("Invalid path: ..."): a path that names nothing, an empty step, an
    // unclosed predicate or quote, a predicate of a form not listed above, or an attribute step
    // where it is not allowed (not last, or not wanted).
    static ElementPath parse(std::string_view text, bool allowAttribute);
};

// What selectElements needs of a tree. Nodes are small values (an index, a pointer) that can be
// hashed; `forEachChild` calls its function with each child in document order.
template <typename Tree>
concept PathTree = requires(const Tree& tree, typename Tree::Node node, std::string_view name, std::string_view value) {
    { tree.name(node) } -> std::convertible_to<std::string_view>;
    tree.forEachChild(node, [](typename Tree::Node) {});
    { tree.hasAttribute(node, name) } -> std::same_as<bool>;
    // Whether the attribute's value, as text, is exactly `value`.
    { tree.attributeIs(node, name, value) } -> std::same_as<bool>;
    { std::hash<typename Tree::Node>{}(node) } -> std::convertible_to<std::size_t>;
};

namespace detail {

// For each candidate (with its parent), its place from 1 among its parent's children of its name
// and their number. Candidates of a child step that no predicate has filtered yet hold each parent's
// children together and all of those of a name, so they are counted among themselves; others by
// walking each parent's children once.
template <typename Tree, typename Candidate>
void countSiblings(const Tree& tree, const PathStep& step, bool unfiltered, const std::vector<Candidate>& candidates,
                   std::vector<std::size_t>& ordinal, std::vector<std::size_t>& total) {
    using Node = typename Tree::Node;
    ordinal.assign(candidates.size(), 0);
    total.assign(candidates.size(), 0);
    if (unfiltered && step.axis == PathStep::Axis::CHILD) {
        // One name: the candidates of a parent are its children of that name, in order.
        const bool oneName = step.name != "*";
        std::unordered_map<std::string_view, std::size_t> counts;
        for (std::size_t begin = 0; begin < candidates.size();) {
            std::size_t end = begin;
            counts.clear();
            for (; end < candidates.size() && candidates[end].parent == candidates[begin].parent; ++end)
                ordinal[end] = oneName ? end - begin + 1 : ++counts[tree.name(candidates[end].node)];
            for (std::size_t i = begin; i < end; ++i) total[i] = oneName ? end - begin : counts[tree.name(candidates[i].node)];
            begin = end;
        }
        return;
    }
    std::unordered_map<Node, std::size_t> place;
    std::unordered_map<Node, std::unordered_map<std::string_view, std::size_t>> counts;
    for (const Candidate& c : candidates) {
        if (!c.parent || counts.count(*c.parent) != 0) continue;
        auto& byName = counts[*c.parent];
        tree.forEachChild(*c.parent, [&](Node child) { place[child] = ++byName[tree.name(child)]; });
    }
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (!candidates[i].parent) continue;
        ordinal[i] = place[candidates[i].node];
        total[i] = counts[*candidates[i].parent][tree.name(candidates[i].node)];
    }
}

}  // namespace detail

// The elements that `path` selects from `context`, each once, in the order ElementTree yields
// them (document order from a single context). `parent` is the context's parent, for a position
// predicate on a "." step; without one such a predicate matches nothing, as in ElementTree. The
// path's attribute step is not looked at. No walk recurses: depth costs heap, not stack.
template <PathTree Tree>
std::vector<typename Tree::Node> selectElements(const ElementPath& path, const Tree& tree, typename Tree::Node context,
                                                std::optional<typename Tree::Node> parent = std::nullopt) {
    using Node = typename Tree::Node;
    struct Candidate {
        Node node;
        std::optional<Node> parent;
    };
    const auto nameMatches = [&tree](const std::string& wanted, Node node) {
        return wanted == "*" || tree.name(node) == std::string_view(wanted);
    };

    std::vector<Candidate> current{{context, parent}};
    std::vector<Candidate> next;
    for (const PathStep& step : path.steps) {
        next.clear();
        switch (step.axis) {
        case PathStep::Axis::SELF: next = current; break;
        case PathStep::Axis::CHILD:
            for (const Candidate& c : current)
                tree.forEachChild(c.node, [&](Node child) {
                    if (nameMatches(step.name, child)) next.push_back({child, c.node});
                });
            break;
        case PathStep::Axis::DESCENDANT: {
            // A context inside another's subtree adds nothing that the outer walk does not find;
            // from a single context nothing is found twice, and nothing need be remembered.
            const bool single = current.size() == 1;
            std::unordered_set<Node> contexts;
            if (!single)
                for (const Candidate& c : current) contexts.insert(c.node);
            std::unordered_set<Node> covered;
            std::unordered_set<Node> seen;
            std::vector<std::pair<Node, Node>> pending;  // {node, its parent}, the next last
            std::vector<Node> children;
            for (const Candidate& c : current) {
                if (!single && covered.count(c.node) != 0) continue;
                pending.clear();
                const auto pushChildren = [&](Node of) {
                    children.clear();
                    tree.forEachChild(of, [&children](Node child) { children.push_back(child); });
                    for (auto it = children.rbegin(); it != children.rend(); ++it) pending.emplace_back(*it, of);
                };
                pushChildren(c.node);
                while (!pending.empty()) {
                    const auto [node, of] = pending.back();
                    pending.pop_back();
                    if (!single && contexts.count(node) != 0) covered.insert(node);
                    if (nameMatches(step.name, node) && (single || seen.insert(node).second)) next.push_back({node, of});
                    pushChildren(node);
                }
            }
            break;
        }
        }
        for (std::size_t p = 0; p < step.predicates.size(); ++p) {
            const PathPredicate& predicate = step.predicates[p];
            using Kind = PathPredicate::Kind;
            // Per candidate: its place among its parent's children of its name, and how many there are.
            std::vector<std::size_t> ordinal;
            std::vector<std::size_t> total;
            if (predicate.kind == Kind::POSITION || predicate.kind == Kind::FROM_LAST)
                detail::countSiblings(tree, step, p == 0, next, ordinal, total);
            std::size_t kept = 0;
            for (std::size_t i = 0; i < next.size(); ++i) {
                const Candidate& c = next[i];
                bool keep = false;
                switch (predicate.kind) {
                case Kind::HAS_ATTRIBUTE: keep = tree.hasAttribute(c.node, predicate.name); break;
                case Kind::ATTRIBUTE_EQUALS: keep = tree.attributeIs(c.node, predicate.name, predicate.value); break;
                case Kind::HAS_CHILD:
                    tree.forEachChild(c.node, [&](Node child) { keep = keep || nameMatches(predicate.name, child); });
                    break;
                case Kind::POSITION: keep = c.parent && ordinal[i] == predicate.number; break;
                case Kind::FROM_LAST: keep = c.parent && predicate.number < total[i] && ordinal[i] == total[i] - predicate.number; break;
                }
                if (keep) next[kept++] = next[i];
            }
            next.resize(kept);
        }
        std::swap(current, next);
        if (current.empty()) break;
    }
    std::vector<Node> selected;
    selected.reserve(current.size());
    for (const Candidate& c : current) selected.push_back(c.node);
    return selected;
}

}  // namespace abx
