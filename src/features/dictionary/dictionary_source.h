#pragma once

#include <QString>
#include <array>
#include <optional>

namespace qv::dictionary {

// The four places a word is looked up in, in lookup order.
enum class DictionarySource { merriamWebster, aiSearch, dictionary, webster1828 };

inline constexpr std::array<DictionarySource, 4> kDictionarySources{
    DictionarySource::merriamWebster, DictionarySource::aiSearch, DictionarySource::dictionary,
    DictionarySource::webster1828};

QString dictionarySourceLabel(DictionarySource source);
// The name stored in snapshots ("merriamWebster", ...).
QString dictionarySourceName(DictionarySource source);
std::optional<DictionarySource> dictionarySourceFromName(const QString& name);
// The service path of a service source; empty for the public one.
QString dictionaryServicePath(DictionarySource source);

} // namespace qv::dictionary
