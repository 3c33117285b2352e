/*
 * Fills the view with one fixed placeholder text, handing the dark flag on to it; the listening
 * flag is only kept for isListening() and changes nothing shown.
 */
#include "features/transcription_panels/song_detection_view.h"

#include "core/ui/panel_card.h"

#include <QLabel>
#include <QVBoxLayout>

namespace qv::transcription_panels {

SongDetectionView::SongDetectionView(bool dark, bool isListening, QWidget* parent)
    : QWidget(parent), isListening_(isListening) {
    setObjectName(QStringLiteral("songDetectionView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(ui::placeholderText(kPendingText, dark, this));
}

} // namespace qv::transcription_panels
