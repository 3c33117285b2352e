#include "features/studio/studio_page.h"

namespace qv::studio {

StudioPage::StudioPage(QWidget* parent)
    : ui::NoticePage(QStringLiteral("Studio"),
                     QStringLiteral("Sermon transcripts and study material come in a later "
                                    "version."),
                     parent) {
    setObjectName(QStringLiteral("studioPage"));
}

} // namespace qv::studio
