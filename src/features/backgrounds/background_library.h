#pragma once

#include "features/backgrounds/background_records.h"
#include "platform/state/providers.h"

#include <QByteArray>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace qv {
struct User;
}

namespace qv::backgrounds {

class BackgroundLibraryRepository;

struct BackgroundLibraryState {
    std::vector<ImageCollection> collections;
    // None only when there is no collection.
    std::optional<QString> activeCollectionId;
    // The active collection's images; uploads of this run in front.
    std::vector<BackgroundImage> images;
    bool loadingImages = false;

    struct Changes {
        std::optional<std::vector<ImageCollection>> collections;
        std::optional<std::optional<QString>> activeCollectionId;
        std::optional<std::vector<BackgroundImage>> images;
        std::optional<bool> loadingImages;
    };
    BackgroundLibraryState copyWith(Changes changes) const;

    // The collection whose id is active, else the first; none without either.
    std::optional<ImageCollection> activeCollection() const;

    bool operator==(const BackgroundLibraryState&) const = default;
};

// The user's collections, the active one and its images. Every change to the
// library on the service goes through here; the state changes only after the
// service agreed, and each operation reads the state again after its call, so
// changes made meanwhile survive.
class BackgroundLibrary : public state::AsyncNotifier<BackgroundLibraryState> {
public:
    static constexpr qint64 kMaxImageCount = qint64(1) << 30;

    BackgroundLibrary();
    ~BackgroundLibrary() override;

    QCoro::Task<BackgroundLibraryState> build(state::Ref& ref) override;

    // Shows the collection's images, fetched anew; only the latest selection
    // takes its answer. A failed fetch turns the state into an error.
    QCoro::Task<> selectCollection(QString id);
    QCoro::Task<> refreshActive();
    QCoro::Task<ImageCollection> createCollection(QString name);
    QCoro::Task<> renameCollection(QString id, QString name);
    QCoro::Task<> deleteCollection(QString id);
    QCoro::Task<BackgroundImage> uploadImage(QByteArray bytes, QString collectionId,
                                             QString fileName);
    QCoro::Task<> deleteImage(BackgroundImage image);
    QCoro::Task<> renameImage(BackgroundImage image, QString name);

private:
    // The data now: none while loading; the stored failure is raised again.
    std::optional<BackgroundLibraryState> currentData() const;
    void setData(BackgroundLibraryState next);
    static std::vector<ImageCollection> withCountChange(std::vector<ImageCollection> list,
                                                        const QString& id, qint64 change);

    std::shared_ptr<BackgroundLibraryRepository> repository_;
    std::shared_ptr<bool> alive_;
};

// Made when first watched, gone when nobody watches it.
extern const state::AsyncNotifierProvider<BackgroundLibrary> backgroundLibraryProvider;

// The share of the media panel's width that the collections column takes,
// saved with the user's preferences ("backgrounds" -> "leftRatio").
class LibrarySplitNotifier : public state::Notifier<double> {
public:
    static constexpr double kDefault = 0.25;
    static constexpr double kMin = 0.15;
    static constexpr double kMax = 0.5;

    double build(state::Ref& ref) override;
    // Stores the clamped ratio and asks for a save, when it changed.
    void set(double ratio);

    static double read(const std::optional<User>& user);
    static double clampRatio(double ratio);
};

extern const state::NotifierProvider<LibrarySplitNotifier> librarySplitProvider;

} // namespace qv::backgrounds
