/*
 * Decides once per start whether Qt Quick draws in software, from three facts: a backend named in
 * the environment, an X server without direct rendering, and the name of the OpenGL renderer.
 * ForThisMachine gathers them from the cheapest to the dearest and stops when one settles the
 * matter; Decide turns them into a choice with a reason and touches nothing outside its argument.
 * Apply then hands the choice to Qt and logs the reason.
 */
#include "scene_graph_choice.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QtGui/qguiapplication_platform.h>

#if defined(KIVO_HAVE_XCB) && QT_CONFIG(xcb)
#define KIVO_ASK_X_SERVER
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#endif

#include <utility>

Q_LOGGING_CATEGORY(lcSceneGraph, "kivo.graphics")

namespace kivo::qt {

namespace {

// The renderer names Mesa's, Google's and Microsoft's CPU rasterisers report.
const char* const kSoftwareRasterisers[] = {"llvmpipe", "softpipe", "swrast", "SwiftShader",
                                            "Basic Render Driver"};

// The first variable that is set and not empty wins, so with both set only QT_QUICK_BACKEND is
// reported. The name is kept in the result, as in "QSG_RHI_BACKEND=opengl", for the log line.
QByteArray RequestedBackend()
{
    for (const char* name : {"QT_QUICK_BACKEND", "QSG_RHI_BACKEND"}) {
        if (!qEnvironmentVariableIsEmpty(name))
            return QByteArray(name) + '=' + qgetenv(name);
    }
    return {};
}

// False also stands for "cannot tell": without an X11 connection, or in a build without xcb, the
// question passes on to OpenGL. One extension found is enough for false; true needs all three to
// be absent.
bool XServerWithoutDirectRendering()
{
#if defined(KIVO_ASK_X_SERVER)
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    for (const char* name : {"DRI3", "DRI2", "NV-GLX"}) {
        const auto cookie = xcb_query_extension(connection, static_cast<uint16_t>(std::strlen(name)), name);
        xcb_query_extension_reply_t* reply = xcb_query_extension_reply(connection, cookie, nullptr);
        const bool present = reply && reply->present;
        // The caller owns an xcb reply and must free it; a failed query gives null, which free
        // accepts and which counts as absent.
        std::free(reply);
        if (present)
            return false;
    }
    return true;
#else
    return false;
#endif
}

QByteArray OpenGlRenderer()
{
    QOpenGLContext context;
    if (!context.create())
        return {};
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface))
        return {};
    const auto* name = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    // Copied while the context is still current, because the string belongs to OpenGL and not to
    // this function.
    QByteArray renderer(name ? name : "");
    context.doneCurrent();
    return renderer;
}

const QString kKeepOpenGl = QStringLiteral("(QSG_RHI_BACKEND=opengl keeps OpenGL)");

} // namespace

SceneGraphChoice::SceneGraphChoice(bool software, QString reason)
    : software_(software)
    , reason_(std::move(reason))
{
}

bool SceneGraphChoice::IsSoftwareRasteriser(const QByteArray& glRenderer)
{
    for (const char* name : kSoftwareRasterisers) {
        if (glRenderer.contains(name))
            return true;
    }
    return false;
}

// The order of the tests matters. A request beats everything, and the X server flag comes before
// the empty renderer name, since ForThisMachine leaves that name empty when the flag is set. With
// no request, no flag and a renderer of "llvmpipe (LLVM)", the substring match chooses software.
SceneGraphChoice SceneGraphChoice::Decide(const Facts& facts)
{
    if (!facts.requested.isEmpty())
        return {false, QStringLiteral("scene graph as asked: %1").arg(QString::fromLocal8Bit(facts.requested))};
    if (facts.xWithoutDirectRendering)
        return {true, QStringLiteral("scene graph in software: the X server offers no direct rendering, so its "
                                     "OpenGL is a software one %1")
                          .arg(kKeepOpenGl)};
    if (facts.glRenderer.isEmpty())
        return {false, QStringLiteral("scene graph: no OpenGL context, Qt's own choice")};
    if (IsSoftwareRasteriser(facts.glRenderer))
        return {true, QStringLiteral("scene graph in software: the OpenGL renderer \"%1\" is a software one %2")
                          .arg(QString::fromUtf8(facts.glRenderer), kKeepOpenGl)};
    return {false, QStringLiteral("scene graph on OpenGL: \"%1\"").arg(QString::fromUtf8(facts.glRenderer))};
}

SceneGraphChoice SceneGraphChoice::ForThisMachine()
{
    Facts facts;
    facts.requested = RequestedBackend();
    if (!facts.requested.isEmpty())
        return Decide(facts);
    QElapsedTimer asking;
    asking.start();
    facts.xWithoutDirectRendering = XServerWithoutDirectRendering();
    if (!facts.xWithoutDirectRendering)
        facts.glRenderer = OpenGlRenderer();
    SceneGraphChoice choice = Decide(facts);
    // What asking cost the start.
    choice.reason_ += QStringLiteral(", asked in %1 ms").arg(asking.elapsed());
    return choice;
}

void SceneGraphChoice::Apply() const
{
    // Only the software choice is forced; otherwise Qt's own selection, including the environment
    // variables, stays in effect.
    if (software_)
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    qCInfo(lcSceneGraph).noquote() << reason_;
}

} // namespace kivo::qt
