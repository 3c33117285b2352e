/*
 * Turns provider recipes into typed elements that live in a container. createElement makes an
 * Element that refers back to its recipe and stores what the recipe gives through setValue, so a
 * provider must outlive the elements made from it. The notifier kinds add a slot that owns the
 * notifier object and connects its state reads and writes to the element. The asynchronous kinds
 * share AsyncElement, which publishes a loading value, drives the coroutine and publishes its
 * outcome unless a newer build has started or the element was abandoned; callers of future() wait
 * on a Deferred settled with that outcome.
 */
#pragma once

// The kinds of provider: computed values (Provider), notifiers with a state
// replaced whole (NotifierProvider, StateProvider), asynchronous values
// (FutureProvider, AsyncNotifierProvider) and families keyed by an argument.

#include "base/async/deferred.h"
#include "base/async/spawn.h"
#include "base/errors.h"
#include "platform/state/container.h"

#include <map>
#include <optional>

#include <qcoro/qcorotask.h>

namespace qv::state {

using Lifetime = ProviderBase::Lifetime;

// ---------------------------------------------------------------- Provider

// A value computed from a recipe. Dependents hear of a rebuild only when the
// new value differs (for types that can be compared).
template <typename T> class Provider : public ProviderBase {
public:
    using Value = T;
    using Create = std::function<T(Ref&)>;

    class Element : public ValueElement<T> {
    public:
        // Origin and recipe are passed apart: createElement hands on the origin it was given but
        // uses itself as the recipe, so an element can be known under one provider and compute
        // with another.
        Element(Container& c, const ProviderBase& origin, const Provider& recipe)
            : ValueElement<T>(c, origin), recipe_(recipe) {}

    protected:
        void performBuild(Ref& ref) override { this->setValue(recipe_.create_(ref), true); }

    private:
        const Provider& recipe_;
    };
    using ElementType = Element;

    Provider(std::string name, Create create, Lifetime lifetime = Lifetime::KeepAlive)
        : ProviderBase(std::move(name), lifetime), create_(std::move(create)) {}

    std::unique_ptr<ElementBase> createElement(Container& c,
                                               const ProviderBase& origin) const override {
        return std::make_unique<Element>(c, origin, *this);
    }

private:
    Create create_;
};

// ---------------------------------------------------------------- Notifier

namespace detail {

// Declared ahead so that NotifierCore can name it as a friend.
template <typename N, typename S> class NotifierSlot;

// What every notifier shares: its state and its Ref, wired by the element
// that holds it while it is mounted.
template <typename S> class NotifierCore {
public:
    virtual ~NotifierCore() = default;

    // Throws both when no getter is wired and when the element holds no value yet, as during a
    // first build. The local shared_ptr ends on return, so the reference lasts only while somebody
    // else keeps that value; copy what is needed before calling setState.
    const S& state() const {
        auto current = current_ ? current_() : nullptr;
        if (!current)
            throw StateError("notifier state read before its build");
        return *current;
    }
    // Works from inside build too, because the slot wires the setter before build runs. What build
    // returns is stored afterwards: a build that sets 1 and returns 2 ends with 2.
    void setState(S next) {
        if (!setter_)
            throw StateError("notifier state set before its build");
        setter_(std::move(next));
    }

protected:
    Ref& ref() {
        if (!ref_)
            throw StateError("notifier used outside its container");
        return *ref_;
    }
    bool mounted() const { return ref_ != nullptr; }

private:
    template <typename, typename> friend class NotifierSlot;
    Ref* ref_ = nullptr;
    std::function<std::shared_ptr<const S>()> current_;
    std::function<void(S)> setter_;
};

// An element's notifier object: made on first build, unwired when it goes.
template <typename N, typename S> class NotifierSlot {
public:
    // The slot has a Ref of its own, so a notifier can go on using ref() after the performBuild
    // call that made it has returned.
    explicit NotifierSlot(ElementBase& element) : ref_(element) {}
    // Unwires before the members are destroyed, so the notifier's own destructor already sees
    // mounted() as false and cannot reach the element.
    ~NotifierSlot() { detach(); }
    NotifierSlot(const NotifierSlot&) = delete;
    NotifierSlot& operator=(const NotifierSlot&) = delete;

    // Makes the notifier when there is none; true when it was made now.
    template <typename Factory, typename Current, typename Setter>
    bool ensure(const Factory& factory, Current current, Setter setter) {
        // A rebuild after a dependency change keeps the same object, and with it whatever the
        // notifier stores in its own fields.
        if (notifier_)
            return false;
        // The factory must not return null, since the result is used at once. If it throws, the
        // slot stays empty and the next build tries again.
        notifier_ = factory();
        notifier_->ref_ = &ref_;
        notifier_->current_ = std::move(current);
        notifier_->setter_ = std::move(setter);
        return true;
    }
    // Leaves the slot empty: notifier() must not be called again until ensure has made a new
    // object.
    void reset() {
        detach();
        notifier_.reset();
    }
    N& notifier() { return *notifier_; }
    Ref& ref() { return ref_; }

private:
    void detach() {
        if (notifier_) {
            notifier_->ref_ = nullptr;
            notifier_->setter_ = nullptr;
            notifier_->current_ = nullptr;
        }
    }
    Ref ref_;
    std::unique_ptr<N> notifier_;
};

} // namespace detail

template <typename N> class NotifierProvider;

// Base of stateful logic: build gives the first state (and runs again when a
// watched provider changes); setState replaces it whole and tells every
// listener, also when the new state equals the old one.
template <typename S> class Notifier : public detail::NotifierCore<S> {
public:
    using State = S;

    virtual S build(Ref& ref) = 0;
};

template <typename N> class NotifierProvider : public ProviderBase {
public:
    using NotifierType = N;
    using Value = typename N::State;
    using Factory = std::function<std::unique_ptr<N>()>;

    class Element : public ValueElement<Value> {
    public:
        Element(Container& c, const ProviderBase& origin, const NotifierProvider& recipe)
            : ValueElement<Value>(c, origin), recipe_(recipe), slot_(*this) {}

        // Needs a finished ensure, so the element must have been built, and built again after an
        // invalidation, before this is called.
        N& notifierObject() { return slot_.notifier(); }

    protected:
        // The Ref argument is left unused in favour of the slot's, which lasts between builds.
        // ensure comes first because build may already use state, setState or ref().
        void performBuild(Ref&) override {
            slot_.ensure(
                recipe_.factory_, [this] { return this->value_; },
                [this](Value next) { this->setValue(std::move(next)); });
            this->setValue(slot_.notifier().build(slot_.ref()));
        }
        // The value goes together with the notifier; otherwise the next notifier could read its
        // predecessor's state during its first build.
        void resetForInvalidate() override {
            slot_.reset();
            this->value_.reset();
        }

    private:
        const NotifierProvider& recipe_;
        detail::NotifierSlot<N, Value> slot_;
    };
    using ElementType = Element;

    // The default factory needs N to be default constructible. A default argument is instantiated
    // only where it is used, so an N without such a constructor works as long as a factory is
    // passed.
    explicit NotifierProvider(
        std::string name, Lifetime lifetime = Lifetime::KeepAlive,
        Factory factory = [] { return std::make_unique<N>(); })
        : ProviderBase(std::move(name), lifetime), factory_(std::move(factory)) {}

    std::unique_ptr<ElementBase> createElement(Container& c,
                                               const ProviderBase& origin) const override {
        return std::make_unique<Element>(c, origin, *this);
    }

private:
    Factory factory_;
};

// A plain holder of one value that anybody may replace.
template <typename T> class StateHolder : public Notifier<T> {
public:
    explicit StateHolder(T initial) : initial_(std::move(initial)) {}
    // Returns a copy and keeps initial_, so a rebuild goes back to the initial value and not to
    // the last one set.
    T build(Ref&) override { return initial_; }
    void set(T value) { this->setState(std::move(value)); }

private:
    T initial_;
};

template <typename T> class StateProvider : public NotifierProvider<StateHolder<T>> {
public:
    // The factory holds its own copy of the initial value, so every holder it makes starts from
    // the same one, whatever earlier holders were set to.
    StateProvider(std::string name, T initial, Lifetime lifetime = Lifetime::KeepAlive)
        : NotifierProvider<StateHolder<T>>(std::move(name), lifetime, [initial] {
              return std::make_unique<StateHolder<T>>(initial);
          }) {}
};

// ---------------------------------------------------------------- async

// A value that is loading, present, or failed. A rebuild keeps the previous
// value visible while it loads.
template <typename T> class AsyncValue {
public:
    static AsyncValue loading(std::optional<T> previous = std::nullopt) {
        AsyncValue v;
        v.loading_ = true;
        v.value_ = std::move(previous);
        return v;
    }
    static AsyncValue data(T value) {
        AsyncValue v;
        v.value_ = std::move(value);
        return v;
    }
    // The error must not be null: hasError tests the pointer, so a null one would read as neither
    // loading nor failed.
    static AsyncValue failure(std::exception_ptr error, std::optional<T> previous = std::nullopt) {
        AsyncValue v;
        v.error_ = std::move(error);
        v.value_ = std::move(previous);
        return v;
    }

    // These tests do not exclude one another. After data 5, a reload is loading with value 5, and
    // if it fails, the result has an error and still value 5. Look at isLoading and hasError
    // before taking the value as current.
    bool isLoading() const { return loading_; }
    bool hasError() const { return error_ != nullptr; }
    bool hasValue() const { return value_.has_value(); }
    const T& value() const {
        if (!value_)
            throw StateError("async value has no data");
        return *value_;
    }
    const T* valueOrNull() const { return value_ ? &*value_ : nullptr; }
    std::exception_ptr error() const { return error_; }
    QString errorText() const { return error_ ? describeException(error_) : QString(); }

private:
    bool loading_ = false;
    std::optional<T> value_;
    std::exception_ptr error_;
};

// Runs an asynchronous build; the answer of an older build never replaces a
// newer one. future() completes with the value of the build in force.
template <typename T> class AsyncElement : public ValueElement<AsyncValue<T>> {
public:
    using ValueElement<AsyncValue<T>>::ValueElement;
    // Named with its class because a destructor does not dispatch to derived overrides. When
    // abandon has run before, this run finds the fresh Deferred that was left in place.
    ~AsyncElement() override { AsyncElement::abandon(); }

    // A settled value answers without suspending, and an error wins over a previous value kept
    // beside it. While loading, the caller waits on pending_, which a rebuild does not replace: a
    // wait begun during build 1 gets the answer of build 2 if that one started before build 1
    // ended.
    QCoro::Task<T> future() {
        this->ensureBuilt();
        const AsyncValue<T>& current = *this->value_;
        if (!current.isLoading()) {
            if (current.hasError())
                std::rethrow_exception(current.error());
            co_return current.value();
        }
        // The copy belongs to this coroutine's frame, so the wait does not need the element's
        // member, which settle and abandon swap out.
        Deferred<T> pending = pending_;
        co_return co_await pending;
    }

    // Stores the value before settling, so a resumed waiter that reads the element finds the new
    // state. A loading value leaves the waiters waiting.
    void setAsync(AsyncValue<T> next) {
        this->setValue(next);
        if (!next.isLoading())
            settle(next);
    }

protected:
    virtual QCoro::Task<T> runBuild() = 0;

    // The builds waiting on this element's value (often another element's)
    // end with an error instead of staying suspended for good.
    void abandon() override {
        *alive_ = false;
        Deferred<T> pending = std::exchange(pending_, Deferred<T>{});
        pending.reject(std::make_exception_ptr(
            StateError("provider " + this->origin().name() + " went before its value came")));
    }

    // The number is raised first, which makes the answer of any build still running outdated.
    // Loading is published before drive is called because a QCoro task runs at once up to its
    // first suspension: a build that never suspends publishes its outcome inside that call, and a
    // later loading would overwrite it.
    void startBuild() {
        const std::uint64_t generation = ++buildGeneration_;
        std::optional<T> previous;
        if (this->value_ && this->value_->hasValue())
            previous = this->value_->value();
        this->setValue(AsyncValue<T>::loading(std::move(previous)));
        spawn(drive(generation, alive_));
    }

private:
    // Takes its own share of the flag, so that it can still be read after the element is
    // destroyed.
    QCoro::Task<> drive(std::uint64_t generation, std::shared_ptr<bool> alive) {
        std::optional<AsyncValue<T>> outcome;
        // runBuild is called inside the try, so an exception thrown before it returns a task also
        // becomes a failure. Publishing stays outside, so an exception from there is not mistaken
        // for a failed build.
        try {
            outcome = AsyncValue<T>::data(co_await runBuild());
        } catch (...) {
            outcome = AsyncValue<T>::failure(std::current_exception());
        }
        // The flag must be tested first, as buildGeneration_ belongs to an element that may be
        // gone. If build 2 has started, the answer of build 1 compares 1 with 2 and is dropped.
        if (!*alive || generation != buildGeneration_)
            co_return;
        // The value read here is the one the loading state carried over, so a failed reload still
        // shows the last good data.
        if (outcome->hasError() && this->value_ && this->value_->hasValue())
            outcome = AsyncValue<T>::failure(outcome->error(), this->value_->value());
        setAsync(std::move(*outcome));
    }

    void settle(const AsyncValue<T>& done) {
        // Swapped out before completing, so a waiter that asks again when it resumes meets a fresh
        // Deferred and not the one being settled.
        Deferred<T> pending = std::exchange(pending_, Deferred<T>{});
        if (done.hasError())
            pending.reject(done.error());
        else
            pending.resolve(done.value());
    }

    std::uint64_t buildGeneration_ = 0;
    Deferred<T> pending_;
    // Becomes false in abandon and is not set back, so no build publishes after that.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

template <typename T> class FutureProvider : public ProviderBase {
public:
    using Value = AsyncValue<T>;
    using Create = std::function<QCoro::Task<T>(Ref&)>;

    class Element : public AsyncElement<T> {
    public:
        Element(Container& c, const ProviderBase& origin, const FutureProvider& recipe)
            : AsyncElement<T>(c, origin), recipe_(recipe), ref_(*this) {}

    protected:
        void performBuild(Ref&) override { this->startBuild(); }
        QCoro::Task<T> runBuild() override { return recipe_.create_(ref_); }

    private:
        const FutureProvider& recipe_;
        // A member and not the performBuild argument, because the coroutine may use its Ref after
        // that call has returned.
        Ref ref_;
    };
    using ElementType = Element;

    FutureProvider(std::string name, Create create, Lifetime lifetime = Lifetime::KeepAlive)
        : ProviderBase(std::move(name), lifetime), create_(std::move(create)) {}

    std::unique_ptr<ElementBase> createElement(Container& c,
                                               const ProviderBase& origin) const override {
        return std::make_unique<Element>(c, origin, *this);
    }

private:
    // If this is a lambda that is itself a coroutine, its captures live in this object and not in
    // the frame, so the provider must also outlast its running builds.
    Create create_;
};

template <typename N> class AsyncNotifierProvider;

// A notifier whose first state comes from an asynchronous build.
template <typename T> class AsyncNotifier : public detail::NotifierCore<AsyncValue<T>> {
public:
    using State = AsyncValue<T>;
    using ValueType = T;

    virtual QCoro::Task<T> build(Ref& ref) = 0;

    // Completes with the value of the build in force.
    QCoro::Task<T> future() { return futureGetter_(); }

private:
    template <typename> friend class AsyncNotifierProvider;
    // Empty until the first build wires it; calling future() before that throws
    // std::bad_function_call.
    std::function<QCoro::Task<T>()> futureGetter_;
};

template <typename N> class AsyncNotifierProvider : public ProviderBase {
public:
    using NotifierType = N;
    using T = typename N::ValueType;
    using Value = AsyncValue<T>;
    using Factory = std::function<std::unique_ptr<N>()>;

    class Element : public AsyncElement<T> {
    public:
        Element(Container& c, const ProviderBase& origin, const AsyncNotifierProvider& recipe)
            : AsyncElement<T>(c, origin), recipe_(recipe), slot_(*this) {}

        N& notifierObject() { return slot_.notifier(); }

    protected:
        void performBuild(Ref&) override {
            // The setter goes through setAsync, so a state the notifier sets itself also completes
            // those waiting on future(). The getter is wired once per notifier, before its build
            // starts.
            if (slot_.ensure(
                    recipe_.factory_, [this] { return this->value_; },
                    [this](AsyncValue<T> next) { this->setAsync(std::move(next)); }))
                slot_.notifier().futureGetter_ = [this] { return this->future(); };
            this->startBuild();
        }
        QCoro::Task<T> runBuild() override { return slot_.notifier().build(slot_.ref()); }
        // With the value gone too, the next build loads without a previous value, unlike a rebuild
        // after a dependency change.
        void resetForInvalidate() override {
            slot_.reset();
            this->value_.reset();
        }

    private:
        const AsyncNotifierProvider& recipe_;
        detail::NotifierSlot<N, AsyncValue<T>> slot_;
    };
    using ElementType = Element;

    explicit AsyncNotifierProvider(
        std::string name, Lifetime lifetime = Lifetime::KeepAlive,
        Factory factory = [] { return std::make_unique<N>(); })
        : ProviderBase(std::move(name), lifetime), factory_(std::move(factory)) {}

    std::unique_ptr<ElementBase> createElement(Container& c,
                                               const ProviderBase& origin) const override {
        return std::make_unique<Element>(c, origin, *this);
    }

private:
    Factory factory_;
};

// Completes with the value of an asynchronous provider (building it if needed).
template <typename T>
QCoro::Task<T> future(Container& container, const FutureProvider<T>& provider) {
    // The cast is unchecked and relies on the element held for this provider being of exactly this
    // type, which createElement above provides.
    auto& element = static_cast<typename FutureProvider<T>::Element&>(container.element(provider));
    return element.future();
}

template <typename N>
QCoro::Task<typename N::ValueType> future(Container& container,
                                          const AsyncNotifierProvider<N>& provider) {
    auto& element =
        static_cast<typename AsyncNotifierProvider<N>::Element&>(container.element(provider));
    return element.future();
}

// ---------------------------------------------------------------- families

// Providers keyed by an argument; each argument gets its own provider, made on
// first use and kept (so its identity is stable).
template <typename Arg, typename P> class Family {
public:
    using Make = std::function<std::unique_ptr<P>(const Arg&, const std::string& name)>;

    Family(std::string name, Make make) : name_(std::move(name)), make_(std::move(make)) {}

    // Fills the cache although it is const, and takes no lock, so calls must not race. Asking
    // twice for 7 gives the same provider and 8 gives another; map nodes and the unique_ptr keep
    // each address stable as the family grows. If make_ throws, nothing is stored.
    const P& operator()(const Arg& arg) const {
        auto it = members_.find(arg);
        if (it == members_.end())
            it = members_.emplace(arg, make_(arg, name_)).first;
        return *it->second;
    }

private:
    std::string name_;
    Make make_;
    mutable std::map<Arg, std::unique_ptr<P>> members_;
};

template <typename T, typename Arg>
Family<Arg, Provider<T>> providerFamily(std::string name, std::function<T(Ref&, const Arg&)> create,
                                        Lifetime lifetime = Lifetime::KeepAlive) {
    return Family<Arg, Provider<T>>(
        std::move(name), [create, lifetime](const Arg& arg, const std::string& n) {
            return std::make_unique<Provider<T>>(
                n, [create, arg](Ref& ref) { return create(ref, arg); }, lifetime);
        });
}

// create takes the argument by value, unlike in providerFamily: a coroutine copies a by-value
// parameter into its frame, while a reference could dangle after a suspension.
template <typename T, typename Arg>
Family<Arg, FutureProvider<T>> futureFamily(std::string name,
                                            std::function<QCoro::Task<T>(Ref&, Arg)> create,
                                            Lifetime lifetime = Lifetime::KeepAlive) {
    return Family<Arg, FutureProvider<T>>(
        std::move(name), [create, lifetime](const Arg& arg, const std::string& n) {
            return std::make_unique<FutureProvider<T>>(
                n, [create, arg](Ref& ref) { return create(ref, arg); }, lifetime);
        });
}

// N is constructed from the argument.
template <typename N, typename Arg>
Family<Arg, NotifierProvider<N>> notifierFamily(std::string name,
                                                Lifetime lifetime = Lifetime::KeepAlive) {
    return Family<Arg, NotifierProvider<N>>(std::move(name), [lifetime](const Arg& arg,
                                                                        const std::string& n) {
        // The argument is kept in the factory, so a notifier made anew after an invalidation is
        // built from the same one.
        return std::make_unique<NotifierProvider<N>>(n, lifetime,
                                                     [arg] { return std::make_unique<N>(arg); });
    });
}

} // namespace qv::state
