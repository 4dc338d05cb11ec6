/*
 * Shows a ranged edit as a coloured region whose edges can be dragged. The base class creates the
 * view and handles clicks; the constructor adds the drag and double-click connections, then gives
 * the view its width, position and colour.
 */
#include "time_region_controller.h"

#include "checked_connect.h"

#include <QHash>
#include <QVariant>

namespace kivo::qt {

namespace {

const QUrl kRegionView("qrc:/qt/qml/com/velmoraworks/musical_ui/qml/timeline/TimeRegion.qml");

const QHash<int, QString>& RegionColours()
{
    // Built at the first call and shared by all later ones.
    static const QHash<int, QString> colours{
        {TimeRegionController::kCut, "#DC143C"},
        {TimeRegionController::kSkip, "#6e3493"},
        {TimeRegionController::kRepeat, "#DAA520"},
        {TimeRegionController::kVamp, "#00BFFF"},
        {TimeRegionController::kTempoScale, "#0d6d97"},
        {TimeRegionController::kTransposition, "#FFFF00"},
        {TimeRegionController::kClickChange, "#3da893"},
        {8, "#FF66CC"},
    };
    return colours;
}

} // namespace

TimeRegionController::TimeRegionController(const cmn::KivoEvent* event, bool editable, int basePosition,
                                           int baseWidth, int regionType, QQmlEngine* engine,
                                           QQuickItem* parentRow)
    : KivoEventController(event, editable, engine, kRegionView, parentRow)
    , regionType_(regionType)
{
    QObject* view = GetQmlObject();
    if (!view)
        return;
    // All four arguments are connected, so the slot learns whether the left edge, the right edge
    // or the whole region was dragged.
    CheckedConnect(view, SIGNAL(dragged(int,int,bool,bool)), this, SLOT(Dragged_(int,int,bool,bool)));
    CheckedConnect(view, SIGNAL(doubleClicked()), this, SLOT(DoubleClicked_()));
    // A signal joined to the view's own signal. It must be connected before the emit below, or the
    // view would miss its first position.
    CheckedConnect(this, SIGNAL(SetBasePosition(int)), view, SIGNAL(basePositionSet(int)));
    CheckedConnect(this, SIGNAL(SetViewScale(double)), view, SIGNAL(viewScaleSet(double)));
    CheckedSetProperty(view, "baseWidth", baseWidth);
    emit SetBasePosition(basePosition);
    CheckedSetProperty(view, "baseColor", ColourOfRegionType(regionType));
}

TimeRegionController::~TimeRegionController() = default;

QString TimeRegionController::ColourOfRegionType(int regionType)
{
    // Type 3 gives "#00BFFF"; type 7 has no entry and gets the grey default.
    return RegionColours().value(regionType, QStringLiteral("#cccccc"));
}

} // namespace kivo::qt
