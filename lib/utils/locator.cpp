/*
 * Stores the singletons in a list searched by type, whose order also decides the order in which
 * reset() lets them go.
 */
#include "utils/locator.h"

#include <algorithm>

namespace mosalo {

Locator::~Locator()
{
    reset();
}

void Locator::put(std::type_index type, std::shared_ptr<void> instance)
{
    auto it = std::find_if(
        entries_.begin(), entries_.end(), [&](const auto &e) { return e.first == type; });
    // A replacement takes over the old entry's place, so reset() also releases it at that place in
    // the order, not as the newest.
    if (it != entries_.end())
        it->second = std::move(instance);
    else
        entries_.emplace_back(type, std::move(instance));
}

void Locator::remove(std::type_index type)
{
    std::erase_if(entries_, [&](const auto &e) { return e.first == type; });
}

void *Locator::lookup(std::type_index type) const
{
    for (const auto &[key, instance] : entries_) {
        if (key == type)
            return instance.get();
    }
    return nullptr;
}

void Locator::reset()
{
    // Later singletons may use earlier ones, so they go first.
    while (!entries_.empty())
        entries_.pop_back();
}

Locator &locator()
{
    static Locator instance;
    return instance;
}

} // namespace mosalo
