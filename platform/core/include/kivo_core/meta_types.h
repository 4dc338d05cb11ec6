#pragma once

// Qt meta-type declarations of the core library's value types, made here
// once so every user declares them the same way.

#include "kivo_core/bars_beats.h"
#include "kivo_core/event_kinds.h"
#include "kivo_core/network_path.h"
#include "kivo_core/output_path.h"

#include <QMetaType>

Q_DECLARE_METATYPE(cmn::KivoEvent)
Q_DECLARE_METATYPE(CL::Osc)
Q_DECLARE_METATYPE(CL::OutputPath)
Q_DECLARE_METATYPE(CL::NetworkPath)
Q_DECLARE_METATYPE(CL::NetworkPathVectorT)
Q_DECLARE_METATYPE(TL::BarsBeats)
