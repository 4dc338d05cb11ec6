/*
 * Defines the virtual destructor, through which subclass rows are destroyed by base pointer.
 */
#include "dual_role_item.h"

DualRoleItem::~DualRoleItem() = default;
