#include "message_box_window.h"

#include "checked_connect.h"
#include "screen_fit.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickView>
#include <QUrl>

namespace kivo::qt {

namespace {

const QUrl kMessageBoxUrl(QStringLiteral("qrc:/qt/qml/com/velmoraworks/kivo_ui/qml/organisms/MessageBox.qml"));

// The window a warning belongs to: the one with the focus, else the
// largest ordinary window on screen, which is the main window.
QWindow* OwnerWindow()
{
    // A window just hidden (the start-up's download window) may still hold
    // the focus for a moment.
    if (QWindow* focus = QGuiApplication::focusWindow(); focus && focus->isVisible())
        return focus;
    QWindow* owner = nullptr;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (!window->isVisible() || window->type() != Qt::Window)
            continue;
        const QSize size = window->size();
        if (!owner || size.width() * size.height() > owner->width() * owner->height())
            owner = window;
    }
    return owner;
}

// The user cannot resize it; it takes the size its box asks for.
void TakeBoxSize(QQuickView* view, const QQuickItem* box)
{
    const QSize size = box->size().toSize();
    // Limits first widened, then narrowed, so that no moment has the
    // minimum above the maximum.
    view->setMaximumSize(size.expandedTo(view->maximumSize()));
    view->setMinimumSize(size);
    view->setMaximumSize(size);
    view->resize(size);
}

} // namespace

QQuickView* OpenMessageBoxWindow(const QString& text, QQmlEngine* engine)
{
    auto* view = engine ? new QQuickView(engine, nullptr) : new QQuickView();
    CheckedConnect(view, SIGNAL(closing(QQuickCloseEvent*)), view, SLOT(deleteLater()));
    view->setFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    view->setResizeMode(QQuickView::SizeViewToRootObject);
    // Kept above its owner by the window manager, and centred on it.
    QWindow* owner = OwnerWindow();
    view->setTransientParent(owner);

    const QRect available = AvailableArea(owner);
    const QMargins frame = ExpectedFrameMargins(view);
    view->setInitialProperties({
        {QStringLiteral("text"), text},
        {QStringLiteral("maximumHeight"), ClientRoom(available, frame).height()},
    });
    view->setSource(kMessageBoxUrl);
    if (QQuickItem* box = view->rootObject()) {
        TakeBoxSize(view, box);
        QObject::connect(box, &QQuickItem::heightChanged, view, [view, box] { TakeBoxSize(view, box); });
    }
    // An owner not yet on screen has not been placed by the window manager:
    // its geometry says nothing yet.
    const QRect anchor = owner && owner->isExposed() ? owner->frameGeometry() : QRect();
    view->setPosition(CentredClientPosition(view->size(), frame, anchor, available));
    view->show();
    return view;
}

} // namespace kivo::qt
