#include "features/presenter/presenter_page.h"

namespace qv::presenter {

PresenterPage::PresenterPage(QWidget* parent)
    : ui::NoticePage(QStringLiteral("Presenter"),
                     QStringLiteral("The presenter console comes in a later version."), parent) {
    setObjectName(QStringLiteral("presenterPage"));
}

} // namespace qv::presenter
