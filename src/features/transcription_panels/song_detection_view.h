#pragma once

#include <QWidget>

namespace qv::transcription_panels {

// Stands where the song library's detection view goes in song mode until the
// song detection exists: it says so instead of pretending to listen.
class SongDetectionView : public QWidget {
    Q_OBJECT
public:
    static inline const QString kPendingText =
        QStringLiteral("Song detection is not available in this version yet.");

    SongDetectionView(bool dark, bool isListening, QWidget* parent = nullptr);

    bool isListening() const { return isListening_; }

private:
    bool isListening_;
};

} // namespace qv::transcription_panels
