#pragma once

// Readers of the dictionary answers. Texts of any source are data, never
// markup. A list element that should be an object and is not throws
// FormatError, which fails that source's fetch.

#include "base/json/json.h"
#include "features/dictionary/dictionary_source.h"
#include "features/verses/models/live_state.h"

namespace qv::dictionary {

// The "entry" object of a service answer.
verses::WordEntry readServiceEntry(const Json& entry, DictionarySource source);
// The first element of the public dictionary's list.
verses::WordEntry readPublicEntry(const Json& entry);

} // namespace qv::dictionary
