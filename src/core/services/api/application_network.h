#pragma once

class QNetworkAccessManager;

namespace qv {

// A network access manager for the whole run that is deleted while the
// application object still stands. One merely parented to the application
// would go in QObject's destructor, after QCoreApplication's own teardown, and
// its HTTP thread then still delivers events into an application that is gone
// (a rare crash at exit when a request is in flight). Call on the UI thread
// after the application exists.
QNetworkAccessManager* createApplicationNetwork();

} // namespace qv
