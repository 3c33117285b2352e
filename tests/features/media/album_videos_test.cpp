#include "features/media/album_videos.h"

#include <gtest/gtest.h>

namespace qv::media {
namespace {

// The user's albums A and B, and with a built-in one the system album S.
backgrounds::BackgroundLibraryState albums(std::optional<QString> active, bool builtIn = true) {
    backgrounds::BackgroundLibraryState state;
    for (const char* id : {"A", "B", "S"}) {
        backgrounds::ImageCollection c;
        c.id = QString::fromLatin1(id);
        c.isSystem = c.id == "S";
        if (builtIn || !c.isSystem)
            state.collections.push_back(c);
    }
    state.activeCollectionId = std::move(active);
    return state;
}

MediaItem videoOf(std::optional<QString> album) {
    MediaItem video;
    video.type = MediaType::video;
    video.collectionId = std::move(album);
    return video;
}

TEST(AlbumVideos, AVideoShowsInItsAlbumAndOneOfNoAlbumInTheBuiltInOnesButNotWhenItsAlbumIsGone) {
    struct Case {
        const char* name;
        std::optional<QString> videoAlbum;
        std::optional<QString> active;
        bool builtIn;
        bool shows;
    };
    const std::vector<Case> cases{
        {"no album, shown in the built-in S", std::nullopt, "S", true, true},
        {"no album, not in the user's own A", std::nullopt, "A", true, false},
        {"no album, not in the user's own B", std::nullopt, "B", true, false},
        {"no album and no built-in album, shown in A", std::nullopt, "A", false, true},
        {"no album, no album active", std::nullopt, std::nullopt, true, true},
        {"album A while A is active", "A", "A", true, true},
        {"album A while B is active", "A", "B", true, false},
        {"album A while S is active", "A", "S", true, false},
        {"album gone, not shown in A", "Z", "A", true, false},
        {"album gone, not shown in S", "Z", "S", true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(showsInActiveAlbum(videoOf(c.videoAlbum), albums(c.active, c.builtIn)), c.shows)
            << c.name;
}

// An album counts the videos its grid shows: a new album of the user's
// counts none of the videos found in the folder (it counted each of them).
TEST(AlbumVideos, EachAlbumCountsTheVideosItsGridShows) {
    const std::vector<MediaItem> videos{videoOf(std::nullopt), videoOf(std::nullopt),
                                        videoOf(QStringLiteral("A")), videoOf(QStringLiteral("Z"))};
    EXPECT_EQ(albumVideoCounts(videos, albums("A")),
              (QHash<QString, qint64>{{"A", 1}, {"B", 0}, {"S", 2}}));
    EXPECT_EQ(albumVideoCounts(videos, albums("A", false)),
              (QHash<QString, qint64>{{"A", 3}, {"B", 2}}));
    // With no album left at all, a video of a deleted album still shows.
    EXPECT_TRUE(
        showsInActiveAlbum(videoOf(QStringLiteral("A")), backgrounds::BackgroundLibraryState{}));
}

} // namespace
} // namespace qv::media
