#pragma once

// What the console's keys do to the live screen, shared by the keyboard and
// the buttons that do the same (the preview panel's send button calls
// promotePreview), so the two cannot drift apart.

namespace qv::state {
class Container;
}

namespace qv::presenter {

// Steps the dictionary word pages (live and preview, each within its pages),
// else the live verse within the loaded chapter; step is +1 or -1.
void stepLive(state::Container& container, int step);

// Sends what is in preview live, in this order: a Strong's entry, a word, a
// song chunk standing alone (clearing everything live first), a video
// standing alone, a verse or library image.
void promotePreview(state::Container& container);

} // namespace qv::presenter
