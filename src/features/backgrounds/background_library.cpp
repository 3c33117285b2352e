/*
 * Keeps the image collections, the active one and its images as one state value, and separately
 * the width ratio of the collections column. Most operations on the library follow one path: await
 * the repository, check that the notifier still exists, read the state again, and store a changed
 * copy. Selecting a collection differs in that it changes the state before the fetch and checks
 * afterwards that the selection still stands. The ratio comes from the signed-in user's display
 * settings, and a change to it schedules a save.
 */
#include "features/backgrounds/background_library.h"

#include "core/services/auth/auth_notifier.h"
#include "core/services/auth/auth_state.h"
#include "core/services/auth/user.h"
#include "core/services/preferences/display_settings_writer.h"
#include "features/backgrounds/background_library_repository.h"

#include <algorithm>
#include <cmath>

namespace qv::backgrounds {

using LibraryValue = state::AsyncValue<BackgroundLibraryState>;

const state::AsyncNotifierProvider<BackgroundLibrary>
    backgroundLibraryProvider("backgroundLibraryProvider", state::Lifetime::AutoDispose);

const state::NotifierProvider<LibrarySplitNotifier> librarySplitProvider("librarySplitProvider");

BackgroundLibraryState BackgroundLibraryState::copyWith(Changes changes) const {
    BackgroundLibraryState next = *this;
    if (changes.collections)
        next.collections = std::move(*changes.collections);
    // Two optionals are nested here: the outer one says whether to change the field, the inner one
    // may be empty to clear it. An empty optional<QString> therefore clears the active id, while a
    // bare std::nullopt leaves it as it was.
    if (changes.activeCollectionId)
        next.activeCollectionId = std::move(*changes.activeCollectionId);
    if (changes.images)
        next.images = std::move(*changes.images);
    if (changes.loadingImages)
        next.loadingImages = *changes.loadingImages;
    return next;
}

std::optional<ImageCollection> BackgroundLibraryState::activeCollection() const {
    // Collections without an active id give none; the first collection stands in only for an id
    // that is not in the list.
    if (!activeCollectionId || collections.empty())
        return std::nullopt;
    for (const ImageCollection& c : collections)
        if (c.id == *activeCollectionId)
            return c;
    return collections.front();
}

// The flag is shared with running operations. Each copies the pointer before its first co_await,
// so it can still ask, after the notifier is gone, whether members may be touched.
BackgroundLibrary::BackgroundLibrary() : alive_(std::make_shared<bool>(true)) {}

BackgroundLibrary::~BackgroundLibrary() {
    *alive_ = false;
}

QCoro::Task<BackgroundLibraryState> BackgroundLibrary::build(state::Ref& ref) {
    repository_ = ref.watch(backgroundLibraryRepositoryProvider);
    // The local copy keeps the repository alive across the awaits. After this line the coroutine
    // uses only locals, not members.
    auto repository = repository_;
    std::vector<ImageCollection> collections = co_await repository->listCollections();
    BackgroundLibraryState first;
    if (collections.empty())
        co_return first;
    const auto system = std::find_if(collections.begin(), collections.end(),
                                     [](const ImageCollection& c) { return c.isSystem; });
    // The system collection is preferred, wherever it stands: of A and a system collection B, B
    // becomes active. The id is copied here because the list it comes from is moved away below.
    const QString active = system != collections.end() ? system->id : collections.front().id;
    first.images = co_await repository->listImages(active);
    first.collections = std::move(collections);
    first.activeCollectionId = active;
    co_return first;
}

std::optional<BackgroundLibraryState> BackgroundLibrary::currentData() const {
    const LibraryValue& value = state();
    // Raising the stored failure here passes it to whoever awaits the operation. It is tested
    // first, so data held beside an error is not used.
    if (value.hasError())
        std::rethrow_exception(value.error());
    if (const auto* data = value.valueOrNull())
        return *data;
    return std::nullopt;
}

void BackgroundLibrary::setData(BackgroundLibraryState next) {
    setState(LibraryValue::data(std::move(next)));
}

// Works on its own copy of the list and leaves it unchanged if the id is not found. The clamp
// keeps a count of 0 at 0 when 1 is taken off.
std::vector<ImageCollection> BackgroundLibrary::withCountChange(std::vector<ImageCollection> list,
                                                                const QString& id, qint64 change) {
    for (ImageCollection& c : list)
        if (c.id == id)
            c.imageCount = std::clamp<qint64>(c.imageCount + change, 0, kMaxImageCount);
    return list;
}

QCoro::Task<> BackgroundLibrary::selectCollection(QString id) {
    const auto data = currentData();
    if (!data)
        co_return;
    // The new id is stored before the fetch, because it is what replies are checked against. If A
    // is selected and then B, A's late reply finds B active and is dropped. The emptied list keeps
    // A's images from showing under B.
    setData(data->copyWith({.activeCollectionId = std::optional<QString>(id),
                            .images = std::vector<BackgroundImage>{},
                            .loadingImages = true}));
    const auto alive = alive_;
    auto repository = repository_;
    std::vector<BackgroundImage> images;
    try {
        images = co_await repository->listImages(id);
    } catch (...) {
        // The flag must be tested before state(), which belongs to the notifier. A failure that
        // still matters is stored in the state, and the task itself then ends normally.
        if (!*alive)
            co_return;
        // A later selection owns the state; its own fetch tells how it went.
        const auto* now = state().valueOrNull();
        if (state().hasError() || !now || now->activeCollectionId != id)
            co_return;
        setState(LibraryValue::failure(std::current_exception()));
        co_return;
    }
    if (!*alive || state().hasError())
        co_return;
    const auto* now = state().valueOrNull();
    if (!now || now->activeCollectionId != id)
        co_return;
    // Builds on the state read after the fetch, not on data from before it, so a collection added
    // or renamed meanwhile is kept.
    setData(now->copyWith({.images = std::move(images), .loadingImages = false}));
}

// Goes through activeCollection(), so an active id that is no longer listed reloads the first
// collection and makes it active.
QCoro::Task<> BackgroundLibrary::refreshActive() {
    const auto data = currentData();
    if (!data)
        co_return;
    const auto active = data->activeCollection();
    if (!active)
        co_return;
    co_await selectCollection(active->id);
}

QCoro::Task<ImageCollection> BackgroundLibrary::createCollection(QString name) {
    const auto alive = alive_;
    auto repository = repository_;
    // If the service refuses, the exception leaves from here, before the state is touched; the
    // other changes below work the same way.
    ImageCollection created = co_await repository->createCollection(name);
    if (!*alive)
        co_return created;
    if (const auto data = currentData()) {
        auto list = data->collections;
        // The new collection goes last, and the selection stays as it was.
        list.push_back(created);
        setData(data->copyWith({.collections = std::move(list)}));
    }
    co_return created;
}

QCoro::Task<> BackgroundLibrary::renameCollection(QString id, QString name) {
    const auto alive = alive_;
    auto repository = repository_;
    const ImageCollection renamed = co_await repository->renameCollection(id, name);
    if (!*alive)
        co_return;
    if (const auto data = currentData()) {
        auto list = data->collections;
        for (ImageCollection& c : list)
            if (c.id == id)
                c = renamed;
        setData(data->copyWith({.collections = std::move(list)}));
    }
}

QCoro::Task<> BackgroundLibrary::deleteCollection(QString id) {
    const auto alive = alive_;
    auto repository = repository_;
    co_await repository->deleteCollection(id);
    if (!*alive)
        co_return;
    const auto data = currentData();
    if (!data)
        co_return;
    auto list = data->collections;
    std::erase_if(list, [&](const ImageCollection& c) { return c.id == id; });
    // Removing a collection that is not active changes only the list; the images shown stay.
    if (data->activeCollectionId != id) {
        setData(data->copyWith({.collections = std::move(list)}));
        co_return;
    }
    // The first remaining collection takes over: with A, B and C, deleting the active A selects B.
    // If none remains, the empty value clears the active id.
    std::optional<QString> active;
    if (!list.empty())
        active = list.front().id;
    setData(data->copyWith({.collections = std::move(list),
                            .activeCollectionId = active,
                            .images = std::vector<BackgroundImage>{},
                            .loadingImages = false}));
    // The album that takes over shows its own images, not an empty album's
    // prompt over images it has.
    if (active)
        co_await selectCollection(*active);
}

QCoro::Task<BackgroundImage> BackgroundLibrary::uploadImage(QByteArray bytes, QString collectionId,
                                                            QString fileName) {
    const auto alive = alive_;
    auto repository = repository_;
    BackgroundImage stored = co_await repository->uploadImage(bytes, collectionId, fileName);
    if (!*alive)
        co_return stored;
    if (const auto data = currentData()) {
        auto images = data->images;
        const auto active = data->activeCollection();
        // The user may have switched collections during the upload, so the image joins the list
        // only if its collection is the one shown. The count goes up either way.
        if (active && active->id == collectionId)
            images.insert(images.begin(), stored);
        setData(data->copyWith({.collections = withCountChange(data->collections, collectionId, 1),
                                .images = std::move(images)}));
    }
    co_return stored;
}

QCoro::Task<> BackgroundLibrary::deleteImage(BackgroundImage image) {
    const auto alive = alive_;
    auto repository = repository_;
    co_await repository->deleteImage(image.id);
    if (!*alive)
        co_return;
    if (const auto data = currentData()) {
        auto images = data->images;
        // Matching by id does nothing when another collection is shown. Deleting an image of A
        // while B is open leaves B's images alone and lowers A's count, say from 5 to 4.
        std::erase_if(images, [&](const BackgroundImage& i) { return i.id == image.id; });
        setData(data->copyWith(
            {.collections = withCountChange(data->collections, image.collectionId, -1),
             .images = std::move(images)}));
    }
}

QCoro::Task<> BackgroundLibrary::renameImage(BackgroundImage image, QString name) {
    const auto alive = alive_;
    auto repository = repository_;
    const BackgroundImage renamed = co_await repository->renameImage(image.id, name);
    if (!*alive)
        co_return;
    if (const auto data = currentData()) {
        auto images = data->images;
        // Replaced in place, so the order stays; an image no longer in the list is skipped.
        for (BackgroundImage& i : images)
            if (i.id == image.id)
                i = renamed;
        setData(data->copyWith({.images = std::move(images)}));
    }
}

double LibrarySplitNotifier::clampRatio(double ratio) {
    // std::clamp would let NaN through, as its comparisons with NaN are false. Other values are
    // limited: 0.05 becomes 0.15 and 0.9 becomes 0.5.
    if (std::isnan(ratio))
        return kDefault;
    return std::clamp(ratio, kMin, kMax);
}

// Each level is checked before the next is opened, so a missing user, key or object, or a ratio
// that is not a number, gives the default 0.25. A stored 0.3 comes back as 0.3, and a number out
// of range is clamped.
double LibrarySplitNotifier::read(const std::optional<User>& user) {
    if (!user || !user->displaySettings || !user->displaySettings->is_object())
        return kDefault;
    const auto backgrounds = user->displaySettings->find("backgrounds");
    if (backgrounds == user->displaySettings->end() || !backgrounds->is_object())
        return kDefault;
    const auto ratio = backgrounds->find("leftRatio");
    if (ratio == backgrounds->end() || !ratio->is_number())
        return kDefault;
    return clampRatio(ratio->get<double>());
}

double LibrarySplitNotifier::build(state::Ref& ref) {
    // Only another user re-reads the ratio: the record that answers each save
    // is the same user (users compare by account).
    auto user =
        state::select(authNotifierProvider, [](const AuthState& auth) { return auth.user; });
    ref.listen(user, [this](const std::optional<User>& next) {
        if (!mounted())
            return;
        const double ratio = read(next);
        if (ratio != state())
            setState(ratio);
    });
    // Read without watching, so a change of sign-in state reaches this notifier only through the
    // listener above.
    return read(ref.read(authNotifierProvider).user);
}

void LibrarySplitNotifier::set(double ratio) {
    const double next = clampRatio(ratio);
    // Compared after clamping: dragging on to 0.7 when the ratio is already 0.5 changes nothing
    // and schedules no save.
    if (next == state())
        return;
    setState(next);
    // The ratio is not passed along, so the state has to be set before the save is scheduled.
    ref().notifier(qv::displaySettingsWriterProvider).schedule();
}

} // namespace qv::backgrounds
