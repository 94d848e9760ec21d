/*
 * Gives each test a fresh windowed device and takes it down afterwards. SetUp installs the adapter
 * list before the Direct3D object is created; TearDown releases the device, then the object, then
 * empties the list.
 */
#pragma once
// A software device of the default adapter for the D3DX tests, with a 64 x 64 back buffer.

#include "platform/d3d9/D3D9Control.h"
#include "platform/d3d9/d3d9.h"

#include <gtest/gtest.h>

class D3DXTestDevice : public ::testing::Test {
protected:
    void SetUp() override {
        D3D9SetAdapters({D3D9DefaultAdapter()});
        mD3D = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(mD3D, nullptr);
        D3DPRESENT_PARAMETERS p{};
        p.BackBufferWidth = 64;
        p.BackBufferHeight = 64;
        p.BackBufferFormat = D3DFMT_X8R8G8B8;
        p.BackBufferCount = 1;
        p.SwapEffect = D3DSWAPEFFECT_DISCARD;
        p.Windowed = TRUE;
        ASSERT_EQ(mD3D->CreateDevice(0, D3DDEVTYPE_HAL, nullptr,
                                     D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED, &p,
                                     &mDevice),
                  D3D_OK);
    }
    void TearDown() override {
        // Google Test runs TearDown even after an ASSERT in SetUp has failed, so either pointer
        // may still be null.
        if (mDevice) mDevice->Release();
        mDevice = nullptr;
        if (mD3D) mD3D->Release();
        mD3D = nullptr;
        D3D9SetAdapters({});
    }

    IDirect3D9* mD3D = nullptr;
    IDirect3DDevice9* mDevice = nullptr;
};
