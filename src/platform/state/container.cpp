/*
 * Runs the life of provider elements: creation on first use, building, change notices and
 * disposal. Container::element finds or creates an element, ensureBuilt builds it when its value
 * is asked for, and notifyChanged carries a replacement on to dependents and listeners. What a
 * build acquired is given back by releaseBuild before the next build or the end of the element.
 * Callbacks run synchronously and may re-enter, so lists are copied or moved out before they are
 * walked, and deferred work checks that its container and element still exist.
 */
#include "platform/state/container.h"

#include "base/errors.h"
#include "base/log/startup_trace.h"

#include <QMetaObject>
#include <QPointer>
#include <algorithm>

namespace qv::state {

// ---- ElementBase

void ElementBase::ensureBuilt() {
    if (built_ && !dirty_)
        return;
    // A first build that reads itself, directly or through other providers, comes back here with
    // building_ set; throwing stops an endless recursion.
    if (building_)
        throw StateError("provider " + origin_.name() + " depends on itself");
    if (built_ || !startupTraceOn()) {
        rebuildNow();
        return;
    }
    const double began = startupTraceElapsedMs();
    rebuildNow();
    // Only first builds that cost something (with what they read meanwhile).
    const double took = startupTraceElapsedMs() - began;
    if (took >= 1.0)
        startupTrace(QStringLiteral("provider %1 built in %2 ms")
                         .arg(QString::fromStdString(origin_.name()))
                         .arg(took, 0, 'f', 1));
}

void ElementBase::markDirty() {
    // During a build the values are being read anyway, and before the first build there is nothing
    // to make stale.
    if (!built_ || building_)
        return;
    releaseBuild();
    dirty_ = true;
    // Without listeners the rebuild waits for the next ensureBuilt, so several changes in between
    // cost one build.
    if (hasListeners())
        rebuildNow();
}

void ElementBase::rebuildNow() {
    if (built_)
        releaseBuild();
    building_ = true;
    dirty_ = false;
    changedInBuild_ = false;
    try {
        Ref ref(*this);
        performBuild(ref);
    } catch (...) {
        building_ = false;
        // Left dirty so that the next read tries the build again instead of returning an older
        // value.
        dirty_ = true;
        throw;
    }
    building_ = false;
    built_ = true;
    // setValue only sets the flag while building, so several replacements in one build give a
    // single notice, sent when the element counts as built.
    if (changedInBuild_)
        notifyChanged();
}

ElementBase::ListenerId ElementBase::addListener(std::function<void()> onChange) {
    const ListenerId id = nextListenerId_++;
    listeners_.emplace(id, std::move(onChange));
    return id;
}

void ElementBase::removeListener(ListenerId id) {
    listeners_.erase(id);
}

void ElementBase::removeDependent(ElementBase* dependent) {
    dependents_.erase(dependent);
    // The check is queued, not done here: a dependent that is rebuilding drops its dependencies
    // first and may watch this element again a moment later.
    if (!hasListeners())
        container_.scheduleDisposeCheck(this);
}

void ElementBase::releaseBuild() {
    // Each list is emptied before its callbacks run, so a nested call finds nothing left to
    // release twice. Disposers come last, when this element no longer hears from others.
    auto subscriptions = std::exchange(ownSubscriptions_, {});
    for (auto& cancel : subscriptions)
        cancel();
    auto dependencies = std::exchange(dependencies_, {});
    for (ElementBase* dependency : dependencies)
        dependency->removeDependent(this);
    auto disposers = std::exchange(disposers_, {});
    for (auto& fn : disposers)
        fn();
}

void ElementBase::notifyChanged() {
    ++generation_;
    // Dependents first go stale, then this element's listeners hear of the
    // change, then the stale dependents that somebody listens to rebuild.
    std::vector<ElementBase*> dependents(dependents_.begin(), dependents_.end());
    // Marking comes before any callback: if B watches A and a listener of A reads B, B is already
    // stale and rebuilds with A's new value.
    for (ElementBase* d : dependents)
        if (d->built_ && !d->building_)
            d->dirty_ = true;
    // Ids are copied because callbacks may add or remove listeners. One added now waits for the
    // next change, and one removed meanwhile is skipped by the lookup.
    std::vector<ListenerId> ids;
    ids.reserve(listeners_.size());
    for (const auto& entry : listeners_)
        ids.push_back(entry.first);
    for (ListenerId id : ids) {
        auto it = listeners_.find(id);
        if (it != listeners_.end()) {
            // A copy, since the listener may remove itself and so destroy the stored function
            // while it runs.
            auto callback = it->second;
            callback();
        }
    }
    for (ElementBase* d : dependents) {
        // The set is asked first, by pointer alone, because d may have been destroyed by a
        // callback. A dependent already rebuilt by a read is no longer dirty and is not built
        // twice.
        if (!dependents_.count(d) || !d->dirty_)
            continue;
        d->dirty_ = false;
        d->markDirty();
    }
}

// ---- Container

namespace {
// Not owned; the container clears it in its destructor when it is the one registered.
Container* g_appContainer = nullptr;
}

Container* appContainer() {
    return g_appContainer;
}
void setAppContainer(Container* container) {
    g_appContainer = container;
}

// Cancel functions and queued checks hold alive_ weakly to learn whether the container still
// stands. queue_ is the receiver of the queued checks, and Qt drops those still pending when it is
// destroyed.
Container::Container()
    : alive_(std::make_shared<bool>(true)), queue_(std::make_unique<QObject>()) {}

Container::~Container() {
    *alive_ = false;
    // What ends now must not report into a container that is going.
    if (g_appContainer == this)
        g_appContainer = nullptr;
    // Dispose in reverse order of creation, so a provider goes before what it uses.
    // Copies: what a disposer or an ended wait does may add an element.
    const auto order = creationOrder_;
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        auto found = elements_.find(*it);
        if (found == elements_.end())
            continue;
        // With listeners and dependents cleared first, a disposer that replaces a value reaches
        // nobody.
        found->second->listeners_.clear();
        found->second->dependents_.clear();
        found->second->releaseBuild();
    }
    // Builds waiting on another element end while every element still stands.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        auto found = elements_.find(*it);
        if (found != elements_.end())
            found->second->abandon();
    }
    // Reads the live list rather than the copy, so elements added during the passes above are
    // destroyed too. Each one leaves the map before its destructor runs.
    while (!creationOrder_.empty()) {
        const ProviderBase* key = creationOrder_.back();
        creationOrder_.pop_back();
        auto found = elements_.find(key);
        if (found == elements_.end())
            continue;
        std::unique_ptr<ElementBase> owned = std::move(found->second);
        elements_.erase(found);
        owned.reset();
    }
}

// Creates the element but does not build it. With an override the replacement makes the element,
// yet it is stored under the original provider, so later lookups and autoDispose still go by that
// one.
ElementBase& Container::element(const ProviderBase& provider) {
    auto it = elements_.find(&provider);
    if (it != elements_.end())
        return *it->second;
    auto redirect = overrides_.find(&provider);
    const ProviderBase& recipe = redirect == overrides_.end() ? provider : *redirect->second;
    auto created = recipe.createElement(*this, provider);
    ElementBase& ref = *created;
    elements_.emplace(&provider, std::move(created));
    creationOrder_.push_back(&provider);
    // Queued at creation as well, so that an element that is read once and never listened to also
    // goes.
    if (provider.autoDispose())
        scheduleDisposeCheck(&ref);
    return ref;
}

bool Container::exists(const ProviderBase& provider) const {
    return elements_.count(&provider) != 0;
}

void Container::overrideWith(const ProviderBase& provider, const ProviderBase& replacement) {
    // An existing element was made from its own recipe and would not pick up the override. Only
    // the address of the replacement is kept, so it must live as long as the container may create
    // this provider.
    if (exists(provider))
        throw StateError("provider " + provider.name() + " was already created");
    overrides_[&provider] = &replacement;
}

void Ref::invalidate(const ProviderBase& provider) {
    self_->container().invalidate(provider);
}

void Container::invalidate(const ProviderBase& provider) {
    auto it = elements_.find(&provider);
    if (it == elements_.end())
        return;
    ElementBase* element = it->second.get();
    element->releaseBuild();
    element->resetForInvalidate();
    element->built_ = false;
    element->dirty_ = false;
    // A listened element stays the same object, so its listeners remain registered. built_ is
    // already false, which keeps rebuildNow from releasing a second time.
    if (element->hasListeners()) {
        element->rebuildNow();
        return;
    }
    // Out of the map before abandon, so that anything reading the provider from there gets a fresh
    // element rather than this one.
    std::unique_ptr<ElementBase> owned = std::move(it->second);
    elements_.erase(it);
    creationOrder_.erase(std::remove(creationOrder_.begin(), creationOrder_.end(), &provider),
                         creationOrder_.end());
    owned->abandon();
}

Subscription Container::subscribe(ElementBase& element, std::function<void()> onChange) {
    const auto id = element.addListener(std::move(onChange));
    std::weak_ptr<bool> alive = alive_;
    const ProviderBase* key = &element.origin();
    ElementBase* target = &element;
    return Subscription([this, alive, key, target, id] {
        // The subscription may outlive both container and element. target is only compared until
        // the map confirms it, since an id given by one element means nothing to its successor.
        if (alive.expired() || !*alive.lock())
            return;
        auto it = elements_.find(key);
        if (it == elements_.end() || it->second.get() != target)
            return;
        target->removeListener(id);
        if (!target->hasListeners())
            scheduleDisposeCheck(target);
    });
}

void Container::scheduleDisposeCheck(ElementBase* element) {
    if (!element->origin().autoDispose())
        return;
    const ProviderBase* key = &element->origin();
    std::weak_ptr<bool> alive = alive_;
    // Runs from the event loop, after the current call chain, which leaves time for a new listener
    // to arrive and keep the element.
    QMetaObject::invokeMethod(
        queue_.get(),
        [this, alive, key, element] {
            if (alive.expired() || !*alive.lock())
                return;
            disposeIfUnused(key, element);
        },
        Qt::QueuedConnection);
}

void Container::disposeIfUnused(const ProviderBase* key, ElementBase* element) {
    auto it = elements_.find(key);
    // The pointer comparison must precede hasListeners: the element may have gone since the check
    // was queued, and its key may now lead to a newer one.
    if (it == elements_.end() || it->second.get() != element || element->hasListeners())
        return;
    // Taken out of the map first, so a dispose hook that reads this provider creates a new element
    // instead of reviving this one.
    std::unique_ptr<ElementBase> owned = std::move(it->second);
    elements_.erase(it);
    creationOrder_.erase(std::remove(creationOrder_.begin(), creationOrder_.end(), key),
                         creationOrder_.end());
    owned->releaseBuild();
    owned->abandon();
}

namespace {
// Ties a subscription to a QObject: as a child it is deleted along with its owner, and destroying
// the subscription cancels the listener.
class SubscriptionKeeper : public QObject {
public:
    SubscriptionKeeper(QObject* owner, Subscription subscription)
        : QObject(owner), subscription_(std::move(subscription)) {}

private:
    Subscription subscription_;
};
} // namespace

void Container::keepWhile(QObject* owner, Subscription subscription) {
    new SubscriptionKeeper(owner, std::move(subscription));
}

} // namespace qv::state
