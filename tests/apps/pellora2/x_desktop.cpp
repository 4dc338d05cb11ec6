/*
 * Runs the X command-line tools as child processes and turns their text output into window
 * geometry, stacking order and success flags. Queries and input alike go through Run, which bounds
 * the wait for a tool and leaves a message in lastFailure when one fails. State and StackingOrder
 * then pick their values out of the captured text with regular expressions. TitleBarCloseButton
 * starts no tool; it works from the frame that State has filled in.
 */
#include "x_desktop.h"

#include <QProcess>
#include <QRegularExpression>

namespace fixture {

namespace {

// Overwritten by the next failure and not cleared by a success, so it means something just after a
// call has returned false.
QString lastFailure;

QString Hex(WId window)
{
    return QStringLiteral("0x") + QString::number(static_cast<qulonglong>(window), 16);
}

// The number after "label" on its line of the tool's output, or -1.
int NumberAfter(const QString& text, const QString& label)
{
    // The sign is accepted because a window can lie left of or above the screen's origin.
    const QRegularExpression line(QRegularExpression::escape(label) + QStringLiteral(R"(\s*(-?\d+))"));
    const QRegularExpressionMatch match = line.match(text);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// "program specified maximum size: 660 by 184"
QSize HintSize(const QString& hints, const QString& which)
{
    // "program specified minimum size: 300 by 120" with "minimum" gives 300 x 120. Without such a
    // line the result is a default QSize, which counts as empty.
    const QRegularExpression line(QStringLiteral("specified ") + which + QStringLiteral(R"( size:\s*(\d+) by (\d+))"));
    const QRegularExpressionMatch match = line.match(hints);
    return match.hasMatch() ? QSize(match.captured(1).toInt(), match.captured(2).toInt()) : QSize();
}

} // namespace

// False covers three cases: the tool did not start, ran out of time, or ended with a crash or a
// non-zero exit code. Each leaves its own message in lastFailure.
bool XDesktop::Run(const QString& program, const QStringList& arguments, QString* output)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(kToolTimeoutMs)) {
        lastFailure = program + QStringLiteral(" did not start: ") + process.errorString();
        return false;
    }
    if (!process.waitForFinished(kToolTimeoutMs)) {
        // The second wait lets the killed process end before the QProcess is destroyed.
        process.kill();
        process.waitForFinished(kToolTimeoutMs);
        lastFailure = program + QStringLiteral(" ") + arguments.join(QLatin1Char(' ')) + QStringLiteral(" timed out");
        return false;
    }
    // Handed over before the exit code is judged, so a caller gets what the tool printed even when
    // the result is false.
    const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
    if (output)
        *output = out;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        lastFailure = program + QStringLiteral(" ") + arguments.join(QLatin1Char(' ')) + QStringLiteral(": ")
            + QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        return false;
    }
    return true;
}

QString XDesktop::LastFailure()
{
    return lastFailure;
}

bool XDesktop::WindowManagerRunning()
{
    QString root;
    if (!Run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")}, &root))
        return false;
    // xprop also succeeds when the property is not set and says so in its output, so the text
    // decides, not the exit code.
    return root.contains(QStringLiteral("window id #"));
}

// A failed xwininfo leaves the default state with `exists` false. If just xprop fails, the client
// area is still valid, but `framed` stays false and the size limits stay empty.
XWindowState XDesktop::State(WId window)
{
    XWindowState state;
    QString info;
    if (!Run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), Hex(window)}, &info))
        return state;
    state.exists = true;
    state.viewable = info.contains(QStringLiteral("Map State: IsViewable"));
    state.client = QRect(NumberAfter(info, QStringLiteral("Absolute upper-left X:")),
                         NumberAfter(info, QStringLiteral("Absolute upper-left Y:")),
                         NumberAfter(info, QStringLiteral("Width:")), NumberAfter(info, QStringLiteral("Height:")));

    QString properties;
    if (!Run(QStringLiteral("xprop"),
             {QStringLiteral("-id"), Hex(window), QStringLiteral("_NET_FRAME_EXTENTS"), QStringLiteral("WM_NORMAL_HINTS")},
             &properties))
        return state;
    // The property lists left, right, top, bottom, while QMargins takes left, top, right, bottom,
    // hence the captures in the order 1, 3, 2, 4. "1, 2, 24, 3" becomes left 1, top 24, right 2,
    // bottom 3.
    const QRegularExpression extents(QStringLiteral(R"(_NET_FRAME_EXTENTS\(CARDINAL\) = (\d+), (\d+), (\d+), (\d+))"));
    const QRegularExpressionMatch match = extents.match(properties);
    if (match.hasMatch()) {
        state.framed = true;
        // left, right, top, bottom
        state.frame = QMargins(match.captured(1).toInt(), match.captured(3).toInt(), match.captured(2).toInt(),
                               match.captured(4).toInt());
    }
    state.minimumSize = HintSize(properties, QStringLiteral("minimum"));
    state.maximumSize = HintSize(properties, QStringLiteral("maximum"));
    return state;
}

// Keeps the order in which xprop prints the ids. An empty list can also mean that the tool failed.
QList<WId> XDesktop::StackingOrder()
{
    QList<WId> windows;
    QString list;
    if (!Run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")}, &list))
        return windows;
    const QRegularExpression id(QStringLiteral("0x[0-9a-fA-F]+"));
    for (const QRegularExpressionMatch& match : id.globalMatch(list))
        windows << static_cast<WId>(match.captured().toULongLong(nullptr, 16));
    return windows;
}

bool XDesktop::MoveTo(const QPoint& global)
{
    // With --sync xdotool waits for the pointer to move before it returns, so a click that follows
    // lands at the new place.
    return Run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--sync"),
                                           QString::number(global.x()), QString::number(global.y())});
}

bool XDesktop::ClickAt(const QPoint& global)
{
    // A failed move skips the click, which would otherwise hit whatever lies under the old
    // position.
    return MoveTo(global) && Run(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("1")});
}

bool XDesktop::Key(const QString& keys)
{
    return Run(QStringLiteral("xdotool"), {QStringLiteral("key"), keys});
}

bool XDesktop::Type(const QString& text)
{
    return Run(QStringLiteral("xdotool"),
               {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
}

bool XDesktop::Activate(WId window)
{
    return Run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QString::number(window)});
}

QPoint XDesktop::TitleBarCloseButton(const XWindowState& state)
{
    // The button is as high as the title bar's inner part and sits against
    // the right border.
    const QRect frame = state.FrameRect();
    // QRect::right() is the last column inside, hence the + 1. A frame from x 100 that is 400 wide
    // has right() 499; with a right border of 1 and a title of 24, x is 499 - 1 - 12 + 1 = 487.
    // With its top at 50, y is 50 + 12 = 62.
    const int title = state.frame.top();
    return QPoint(frame.right() - state.frame.right() - title / 2 + 1, frame.top() + title / 2);
}

bool XDesktop::Screenshot(const QString& path)
{
    return Run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), path});
}

} // namespace fixture
