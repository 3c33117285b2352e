#pragma once

// The provider container: one per run (tests make their own). Providers are
// created on first use; notifiers hold an immutable state that they replace
// whole; watchers rebuild when what they watch changes; auto-dispose providers
// go when their last listener does. Everything runs on the UI thread and every
// notification is delivered synchronously.

#include "platform/state/element.h"

#include <QObject>
#include <concepts>
#include <functional>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <utility>

namespace qv::state {

// Cancels a listener when destroyed (or closed). Move-only.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    Subscription(Subscription&& other) noexcept : cancel_(std::exchange(other.cancel_, {})) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            close();
            cancel_ = std::exchange(other.cancel_, {});
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { close(); }

    void close() {
        if (auto cancel = std::exchange(cancel_, {}))
            cancel();
    }
    bool isActive() const { return bool(cancel_); }

private:
    std::function<void()> cancel_;
};

// An element that holds a value of type S, replaced whole.
template <typename S> class ValueElement : public ElementBase {
public:
    using ElementBase::ElementBase;

    const S& value() {
        ensureBuilt();
        return *value_;
    }
    std::shared_ptr<const S> valuePtr() {
        ensureBuilt();
        return value_;
    }
    // Replaces the value. Listeners hear of every replacement unless
    // onlyWhenDifferent is set and the type can tell the values apart.
    void setValue(S next, bool onlyWhenDifferent = false) {
        auto fresh = std::make_shared<const S>(std::move(next));
        if constexpr (std::equality_comparable<S>) {
            if (onlyWhenDifferent && value_ && *value_ == *fresh)
                return;
        }
        value_ = std::move(fresh);
        if (building_)
            changedInBuild_ = true;
        else
            notifyChanged();
    }
    std::shared_ptr<const S> currentPtr() const { return value_; }

protected:
    std::shared_ptr<const S> value_;
};

// Picks a part of a provider's value; listeners and watchers of a selection
// only hear of changes of that part, as the equality says.
template <typename P, typename R> struct Selection {
    const P* provider;
    std::function<R(const typename P::Value&)> pick;
    std::function<bool(const R&, const R&)> equal;
};

template <typename P, typename F, typename Eq = std::equal_to<>>
auto select(const P& provider, F pick, Eq equal = {}) {
    using R = std::decay_t<std::invoke_result_t<F, const typename P::Value&>>;
    return Selection<P, R>{&provider, std::move(pick),
                           [equal](const R& a, const R& b) { return bool(equal(a, b)); }};
}

class Container;

// What a provider's build sees: the container, and the means to watch other
// providers and to release resources when the build goes.
class Ref {
public:
    explicit Ref(ElementBase& self) : self_(&self) {}

    Container& container() const { return self_->container(); }
    // The provider being built.
    const ProviderBase& provider() const { return self_->origin(); }

    // Reads a provider and rebuilds this one whenever it changes.
    template <typename P> const typename P::Value& watch(const P& provider);
    // Reads a part of a provider and rebuilds this one when that part changes.
    template <typename P, typename R> R watch(const Selection<P, R>& selection);
    // Reads without watching.
    template <typename P> const typename P::Value& read(const P& provider);
    template <typename P> typename P::NotifierType& notifier(const P& provider);
    // Listens for the lifetime of this build.
    template <typename P, typename F> void listen(const P& provider, F&& onChange);

    void onDispose(std::function<void()> fn) { self_->addDisposer(std::move(fn)); }
    void invalidate(const ProviderBase& provider);
    void invalidateSelf() { self_->markDirty(); }

private:
    ElementBase* self_;
};

class Container {
public:
    Container();
    ~Container();
    Container(const Container&) = delete;
    Container& operator=(const Container&) = delete;

    // Builds the provider on first use.
    template <typename P> const typename P::Value& read(const P& provider) {
        return typed(provider).value();
    }
    template <typename P> typename P::NotifierType& notifier(const P& provider) {
        auto& element = typed(provider);
        element.ensureBuilt();
        return element.notifierObject();
    }

    // Calls onChange with (next) or (previous, next) after every replacement
    // of the value; with fireImmediately also once now.
    template <typename P, typename F>
    Subscription listen(const P& provider, F&& onChange, bool fireImmediately = false) {
        using S = typename P::Value;
        auto& element = typed(provider);
        // Shared, not captured by value: the listener may be called through a
        // copy, and the next call must still see this call's value as previous.
        auto last = std::make_shared<std::shared_ptr<const S>>(element.valuePtr());
        auto callback =
            std::function<void(const S&, const S&)>(adapt<S>(std::forward<F>(onChange)));
        if (fireImmediately)
            callback(**last, **last);
        return subscribe(element, [&element, last, callback] {
            auto next = element.currentPtr();
            if (!next)
                return;
            auto previous = std::exchange(*last, next);
            callback(*previous, *next);
        });
    }

    template <typename P, typename R, typename F>
    Subscription listen(const Selection<P, R>& selection, F&& onChange,
                        bool fireImmediately = false) {
        auto& element = typed(*selection.provider);
        auto last = std::make_shared<R>(selection.pick(element.value()));
        auto callback =
            std::function<void(const R&, const R&)>(adapt<R>(std::forward<F>(onChange)));
        if (fireImmediately)
            callback(*last, *last);
        return subscribe(element, [&element, last, selection, callback] {
            auto nextValue = element.currentPtr();
            if (!nextValue)
                return;
            R next = selection.pick(*nextValue);
            if (selection.equal(*last, next))
                return;
            R previous = std::exchange(*last, std::move(next));
            callback(previous, *last);
        });
    }

    // Like listen, for as long as owner lives (widgets watch this way).
    template <typename P, typename F>
    void listenWhile(QObject* owner, const P& provider, F&& onChange,
                     bool fireImmediately = false) {
        keepWhile(owner, listen(provider, std::forward<F>(onChange), fireImmediately));
    }

    // Drops the provider's state: its dispose hooks run and it is built anew
    // (at once when listened, else on the next read). Nothing happens for a
    // provider never created.
    void invalidate(const ProviderBase& provider);
    bool exists(const ProviderBase& provider) const;

    // Builds provider with replacement's recipe (tests). Must come before the
    // first read; the replacement must be of the same provider type.
    void overrideWith(const ProviderBase& provider, const ProviderBase& replacement);

    ElementBase& element(const ProviderBase& provider);

    // Disposes an auto-dispose element soon after it lost its last listener,
    // unless it gained one again meanwhile.
    void scheduleDisposeCheck(ElementBase* element);

private:
    template <typename P> typename P::ElementType& typed(const P& provider) {
        return static_cast<typename P::ElementType&>(element(provider));
    }

    template <typename S, typename F> static auto adapt(F&& f) {
        if constexpr (std::is_invocable_v<F&, const S&, const S&>)
            return std::forward<F>(f);
        else
            return [g = std::forward<F>(f)](const S&, const S& next) mutable { g(next); };
    }

    Subscription subscribe(ElementBase& element, std::function<void()> onChange);
    void keepWhile(QObject* owner, Subscription subscription);
    void disposeIfUnused(const ProviderBase* key, ElementBase* element);

    std::unordered_map<const ProviderBase*, std::unique_ptr<ElementBase>> elements_;
    std::vector<const ProviderBase*> creationOrder_;
    std::unordered_map<const ProviderBase*, const ProviderBase*> overrides_;
    std::shared_ptr<bool> alive_;
    std::unique_ptr<QObject> queue_;
};

// The one container of the run; empty until start-up creates it.
Container* appContainer();
void setAppContainer(Container* container);

// ---- Ref (templates) ----

template <typename P> const typename P::Value& Ref::watch(const P& provider) {
    auto& dependency = static_cast<typename P::ElementType&>(container().element(provider));
    dependency.ensureBuilt();
    dependency.addDependent(self_);
    self_->addDependency(&dependency);
    return dependency.value();
}

template <typename P, typename R> R Ref::watch(const Selection<P, R>& selection) {
    auto& dependency =
        static_cast<typename P::ElementType&>(container().element(*selection.provider));
    R current = selection.pick(dependency.value());
    ElementBase* self = self_;
    auto sub = std::make_shared<Subscription>(
        container().listen(selection, [self](const R&, const R&) { self->markDirty(); }));
    self_->addOwnSubscription([sub] { sub->close(); });
    return current;
}

template <typename P> const typename P::Value& Ref::read(const P& provider) {
    return container().read(provider);
}

template <typename P> typename P::NotifierType& Ref::notifier(const P& provider) {
    return container().notifier(provider);
}

template <typename P, typename F> void Ref::listen(const P& provider, F&& onChange) {
    auto sub =
        std::make_shared<Subscription>(container().listen(provider, std::forward<F>(onChange)));
    self_->addOwnSubscription([sub] { sub->close(); });
}

} // namespace qv::state
