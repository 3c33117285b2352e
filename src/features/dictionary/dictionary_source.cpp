/*
 * Maps each source to its label, its stored name and its service path, and finds a source again
 * from the stored name. The label is for display and the name is for snapshots, so the two can
 * change separately.
 */
#include "features/dictionary/dictionary_source.h"

namespace qv::dictionary {

// Word cards also compare this text with the source of the previewed word, so a new wording
// affects that match too.
QString dictionarySourceLabel(DictionarySource source) {
    switch (source) {
    case DictionarySource::merriamWebster:
        return QStringLiteral("Merriam Webster Dictionary");
    case DictionarySource::aiSearch:
        return QStringLiteral("AI Dictionary");
    case DictionarySource::dictionary:
        return QStringLiteral("Open Dictionary");
    case DictionarySource::webster1828:
        return QStringLiteral("Webster's Dictionary");
    }
    return {};
}

// Renaming one of these makes results saved under the old name unreadable, and they are then
// dropped on restore.
QString dictionarySourceName(DictionarySource source) {
    switch (source) {
    case DictionarySource::merriamWebster:
        return QStringLiteral("merriamWebster");
    case DictionarySource::aiSearch:
        return QStringLiteral("aiSearch");
    case DictionarySource::dictionary:
        return QStringLiteral("dictionary");
    case DictionarySource::webster1828:
        return QStringLiteral("webster1828");
    }
    return {};
}

// Searches through dictionarySourceName(), so both directions stay in agreement. The match is
// case-sensitive.
std::optional<DictionarySource> dictionarySourceFromName(const QString& name) {
    for (DictionarySource source : kDictionarySources)
        if (dictionarySourceName(source) == name)
            return source;
    return std::nullopt;
}

QString dictionaryServicePath(DictionarySource source) {
    switch (source) {
    case DictionarySource::merriamWebster:
        return QStringLiteral("/api/v1/define-mw");
    case DictionarySource::aiSearch:
        return QStringLiteral("/api/v1/define");
    case DictionarySource::webster1828:
        return QStringLiteral("/api/v1/define-webster");
    case DictionarySource::dictionary:
        break;
    }
    return {};
}

} // namespace qv::dictionary
