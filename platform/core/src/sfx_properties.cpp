/*
 * Takes the effect's name by value and moves it in.
 */
#include "kivo_core/sfx_properties.h"

#include <utility>

namespace CL {

SfxProperties::SfxProperties(std::string name) : name_(std::move(name)) {}

} // namespace CL
