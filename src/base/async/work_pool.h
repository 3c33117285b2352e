#pragma once

class QThreadPool;

namespace qv {

// The pool for our own background work (decoding pictures, reading song
// files, building indexes). Qt's raster engine splits large fills across the
// application's global pool and the event loop waits for the pieces; work of
// ours queued there would make a paint wait for a whole decode.
QThreadPool& workPool();

} // namespace qv
