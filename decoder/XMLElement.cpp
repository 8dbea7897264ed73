#include "XMLElement.h"

namespace pelorin {

XMLElement::~XMLElement() {
    // Children that nobody else holds give up their own children to the work list first, so each
    // element is destroyed with no children left and the destructor never nests.
    std::vector<std::shared_ptr<XMLElement>> pending = std::move(children);
    while (!pending.empty()) {
        std::shared_ptr<XMLElement> last = std::move(pending.back());
        pending.pop_back();
        if (last.use_count() == 1)
            for (auto& child : last->children) pending.push_back(std::move(child));
    }
}

}  // namespace pelorin
