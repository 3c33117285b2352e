/*
 * Checks the rules that place a video in an album and count it there, on plain state with no
 * widgets or service: albums() supplies a library with A and B, and only the last check uses an
 * empty one.
 */
#include "features/media/album_videos.h"

#include <gtest/gtest.h>

namespace qv::media {
namespace {

// Only the ids are filled in, and nullopt leaves no album active.
backgrounds::BackgroundLibraryState albums(std::optional<QString> active) {
    backgrounds::BackgroundLibraryState state;
    for (const char* id : {"A", "B"}) {
        backgrounds::ImageCollection c;
        c.id = QString::fromLatin1(id);
        state.collections.push_back(c);
    }
    state.activeCollectionId = std::move(active);
    return state;
}

TEST(AlbumVideos, AVideoShowsInItsAlbumAndInEveryAlbumWithoutOneButNotWhenItsAlbumIsGone) {
    struct Case {
        const char* name;
        std::optional<QString> videoAlbum;
        std::optional<QString> active;
        bool shows;
    };
    // Z is in neither album list, so it stands for a deleted album.
    const std::vector<Case> cases{
        {"no album, shown in A", std::nullopt, "A", true},
        {"album A while A is active", "A", "A", true},
        {"album A while B is active", "A", "B", false},
        {"album gone, not shown in A", "Z", "A", false},
        {"album gone, not shown in B", "Z", "B", false},
    };
    for (const Case& c : cases) {
        MediaItem video;
        video.type = MediaType::video;
        video.collectionId = c.videoAlbum;
        EXPECT_EQ(showsInActiveAlbum(video, albums(c.active)), c.shows) << c.name;
    }
    // Nor does it count in any album.
    EXPECT_EQ(albumVideoCounts({[] {
                                   MediaItem v;
                                   v.type = MediaType::video;
                                   v.collectionId = QStringLiteral("Z");
                                   return v;
                               }()},
                               albums("A")),
              (QHash<QString, qint64>{{"A", 0}, {"B", 0}}));
    // With no album left at all, a video of a deleted album still shows.
    MediaItem orphan;
    orphan.collectionId = QStringLiteral("A");
    // The video's album is missing here just as Z was above, but with no collections at all the
    // answer turns to true.
    EXPECT_TRUE(showsInActiveAlbum(orphan, backgrounds::BackgroundLibraryState{}));
}

} // namespace
} // namespace qv::media
