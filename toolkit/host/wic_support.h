// What the host's image reader and writer share on Windows: the Imaging Component's factory and the
// release of the interfaces they hold.
#pragma once

#include <wincodec.h>

// Exported by windowscodecs.dll but missing from mingw's header; it needs no COM initialisation, so
// the host's threads are left as they are.
extern "C" HRESULT WINAPI WICCreateImagingFactory_Proxy(UINT sdkVersion, IWICImagingFactory** factory);

// A factory of one's own, or null.
inline IWICImagingFactory* createWicFactory() {
    IWICImagingFactory* factory = nullptr;
    if (FAILED(WICCreateImagingFactory_Proxy(WINCODEC_SDK_VERSION, &factory))) return nullptr;
    return factory;
}

template <typename Interface>
void releaseAndClear(Interface*& object) {
    if (object != nullptr) object->Release();
    object = nullptr;
}
