// Releases a COM interface when the pointer to it is set. The pointer is
// taken by value, so the caller's own copy keeps its value: meant for owners
// that are about to disappear.
#pragma once

template <typename TInterface>
void ReleaseIfSet(TInterface pInterface) {
    if (pInterface != nullptr) pInterface->Release();
}
