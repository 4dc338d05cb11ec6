#pragma once

#include <QObject>
#include <QString>

namespace kivo::qt {

// Gives every top-level window that is shown without a caption of its own
// the product's name, which the window system would otherwise replace with
// the program's file name. Installed on the application, it sees them all.
class WindowCaption : public QObject
{
    Q_OBJECT

public:
    WindowCaption(QString caption, QObject* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString caption_;
};

} // namespace kivo::qt
