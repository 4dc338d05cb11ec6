#include "message_box_window.h"

#include <QQuickItem>
#include <QQuickView>
#include <QUrl>

namespace kivo::qt {

namespace {

const QUrl kMessageBoxUrl(QStringLiteral("qrc:/qt/qml/com/velmoraworks/kivo_ui/qml/MessageBox.qml"));

} // namespace

QQuickView* OpenMessageBoxWindow(const QString& text, QQmlEngine* engine)
{
    auto* view = engine ? new QQuickView(engine, nullptr) : new QQuickView();
    QObject::connect(view, SIGNAL(closing(QQuickCloseEvent*)), view, SLOT(deleteLater()));
    view->setResizeMode(QQuickView::SizeViewToRootObject);
    view->setSource(kMessageBoxUrl);
    if (QQuickItem* box = view->rootObject())
        box->setProperty("text", text);
    view->show();
    return view;
}

} // namespace kivo::qt
