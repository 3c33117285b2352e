#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace qv::state {

class Container;
class ElementBase;
class Ref;

// A provider is a recipe for one value in a container. Its identity is its
// address: providers are declared once (globals, or kept by a family).
class ProviderBase {
public:
    enum class Lifetime { KeepAlive, AutoDispose };

    ProviderBase(std::string name, Lifetime lifetime)
        : name_(std::move(name)), lifetime_(lifetime) {}
    virtual ~ProviderBase() = default;
    ProviderBase(const ProviderBase&) = delete;
    ProviderBase& operator=(const ProviderBase&) = delete;

    const std::string& name() const { return name_; }
    bool autoDispose() const { return lifetime_ == Lifetime::AutoDispose; }

    virtual std::unique_ptr<ElementBase> createElement(Container& container,
                                                       const ProviderBase& origin) const = 0;

private:
    std::string name_;
    Lifetime lifetime_;
};

// The live instance of a provider inside one container: its value, who watches
// it, what it watches and what to release when it goes.
class ElementBase {
public:
    ElementBase(Container& container, const ProviderBase& origin)
        : container_(container), origin_(origin) {}
    virtual ~ElementBase() = default;

    Container& container() const { return container_; }
    const ProviderBase& origin() const { return origin_; }

    // Makes sure the value exists and is current.
    void ensureBuilt();
    bool isBuilt() const { return built_; }

    // Drops what the current build holds and builds again right away when
    // somebody listens, else on the next read.
    void markDirty();

    bool hasListeners() const { return !listeners_.empty() || !dependents_.empty(); }

    using ListenerId = std::uint64_t;
    ListenerId addListener(std::function<void()> onChange);
    void removeListener(ListenerId id);

    void addDependent(ElementBase* dependent) { dependents_.insert(dependent); }
    void removeDependent(ElementBase* dependent);
    void addDependency(ElementBase* dependency) { dependencies_.insert(dependency); }
    void addDisposer(std::function<void()> fn) { disposers_.push_back(std::move(fn)); }
    void addOwnSubscription(std::function<void()> cancel) {
        ownSubscriptions_.push_back(std::move(cancel));
    }

    // Releases what the current build holds: dispose hooks, dependencies,
    // subscriptions made through its Ref.
    void releaseBuild();
    // Tells dependents and listeners that the value was replaced.
    void notifyChanged();
    // Builds again now, telling listeners when the build replaced the value.
    void rebuildNow();

protected:
    // Computes the value; called with the build's resources already released.
    virtual void performBuild(Ref& ref) = 0;
    // Called when the element is invalidated (not on a dependency change): a
    // notifier is created anew.
    virtual void resetForInvalidate() {}
    // Called while the container still stands, before the element goes: what
    // waits on this element ends now (a frame left waiting would never end).
    virtual void abandon() {}

    friend class Container;
    Container& container_;
    const ProviderBase& origin_;
    bool built_ = false;
    bool building_ = false;
    bool dirty_ = false;
    bool changedInBuild_ = false;
    std::uint64_t generation_ = 0;
    ListenerId nextListenerId_ = 1;
    std::map<ListenerId, std::function<void()>> listeners_;
    std::set<ElementBase*> dependents_;
    std::set<ElementBase*> dependencies_;
    std::vector<std::function<void()>> disposers_;
    std::vector<std::function<void()>> ownSubscriptions_;
};

} // namespace qv::state
