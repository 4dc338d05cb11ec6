#pragma once

#include <QByteArray>
#include <QString>

namespace kivo::qt {

// Which scene graph draws the windows. Where OpenGL is itself a software
// rasteriser (no GPU driver: a virtual machine, a remote desktop, a virtual
// display), a GL frame repaints the whole window on the processor, while Qt
// Quick's software scene graph repaints only what changed and keeps no GL
// context per window. There the software one is chosen, unless
// QT_QUICK_BACKEND or QSG_RHI_BACKEND asks for a backend of its own.
class SceneGraphChoice
{
public:
    // What the choice is made from.
    struct Facts
    {
        // What the environment asks for, e.g. "QT_QUICK_BACKEND=software";
        // empty: nothing.
        QByteArray requested;
        // An X server that offers no direct rendering (DRI2, DRI3, nor the
        // NVIDIA driver's own): its GL can only be a software one.
        bool xWithoutDirectRendering = false;
        // GL_RENDERER; empty when not asked or no context could be made.
        QByteArray glRenderer;
    };

    static SceneGraphChoice Decide(const Facts& facts);
    // Reads the environment, asks the X server, and only when that leaves it
    // open asks OpenGL for its renderer: a GL driver once loaded stays in
    // memory. Needs the application object, and comes before the first window.
    static SceneGraphChoice ForThisMachine();

    static bool IsSoftwareRasteriser(const QByteArray& glRenderer);

    bool Software() const { return software_; }
    const QString& Reason() const { return reason_; }

    // Chooses the software scene graph when decided so, and logs why.
    void Apply() const;

private:
    SceneGraphChoice(bool software, QString reason);

    bool software_ = false;
    QString reason_;
};

} // namespace kivo::qt
