#pragma once

// Works the application as a user at the desktop does: mouse clicks on what
// the window manager shows, keys to the window in front, the menu opened and
// chosen from by mouse. Steps are short texts so a test table can list them.
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>

#include <functional>

namespace fixture {

// Generous: the machine may be busy with builds.
constexpr int kDesktopWaitMs = 20000;

class DesktopUser
{
public:
    explicit DesktopUser(QQuickWindow* mainWindow) : main_(mainWindow) {}

    // Clicks the middle of the item through the X server, where the window
    // manager has put its window.
    bool ClickItem(QQuickItem* item) const;
    // Puts the main window in front, so keys go to it.
    bool ActivateMain() const;

    // One step: "menu:File/View Past Logs...", "key:ctrl+b", "bar:cutButton"
    // (a button of the edit bar, by object name), "button:OK" (a button of
    // the window in front, by text), "type:Bridge" (typed into a window
    // other than the main one, once it has the keys), "song:2" (the song's
    // row clicked in the song list, scrolled to first) or "atStart:..."
    // (nothing to do: the start opened the window). `why` says what went
    // wrong.
    bool RunStep(const QString& step, QString* why) const;

private:
    QObject* MainMenu() const;
    bool ChooseMenu(const QString& path, QString* why) const;
    bool PressKeys(const QString& keys, QString* why) const;
    bool PressEditBarButton(const QString& name, QString* why) const;
    bool PressButton(const QString& text, QString* why) const;
    bool ChooseSong(const QString& number, QString* why) const;
    bool TypeText(const QString& text, QString* why) const;

    static QQuickItem* MenuRow(QObject* menu, const std::function<bool(QQuickItem*)>& match);
    // A shown, enabled button with this text, searched in the window that
    // has the keyboard first, then in the others.
    static QQuickItem* FrontButton(const QString& text);

    QPointer<QQuickWindow> main_;
};

} // namespace fixture
