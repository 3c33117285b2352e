/*
 * Converts song sources to their stored codes and back, and to a name for log lines.
 */
#include "features/songs/song.h"

namespace qv::songs {

namespace {
// Indexed by the enum's value, so the order here must follow SongSource.
constexpr const char* kNames[] = {"propresenter", "easyworship", "freeshow", "manual"};
} // namespace

QString songSourceCode(SongSource source) {
    return QString::fromLatin1(kNames[static_cast<int>(source)]);
}

SongSource songSourceFromCode(const std::optional<QString>& code) {
    if (code) {
        // Manual is left out because it is the fallback anyway. The comparison is exact, so a code
        // in another case also reads as manual.
        for (SongSource s :
             {SongSource::propresenter, SongSource::easyworship, SongSource::freeshow})
            if (*code == songSourceCode(s))
                return s;
    }
    return SongSource::manual;
}

QString songSourceText(SongSource source) {
    return QStringLiteral("SongSource.") + songSourceCode(source);
}

} // namespace qv::songs
