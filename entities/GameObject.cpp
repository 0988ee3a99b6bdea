/*
 * Starts objects active, and deletes an owned object along with its owner.
 */
#include "entities/GameObject.h"

CGameObject::CGameObject() : bActive(true), strKind(), pOwnedObject(nullptr), vPosition(0.0f, 0.0f, 0.0f) {}

CGameObject::~CGameObject() {
    if (pOwnedObject != nullptr) delete pOwnedObject;
}
