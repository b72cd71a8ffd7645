// The Office interfaces the simulated host calls on the add-in or hands to it, declared from their
// published identifiers and member orders. The host keeps its own declarations rather than the
// add-in's, so that it checks the add-in against the published layout.
#pragma once

#include <oaidl.h>
#include <windows.h>

namespace xlsim::office {

// Each IID is laid out as Data1, Data2 and Data3 followed by the eight bytes of Data4. Being
// inline constexpr, every translation unit that includes this header shares the same definition.
inline constexpr IID kIidDtExtensibility2 = {
    0xB65AD801, 0xABAF, 0x11D0, {0xBB, 0x8B, 0x00, 0xA0, 0xC9, 0x0F, 0x27, 0x44}};
inline constexpr IID kIidRibbonExtensibility = {
    0x000C0396, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID kIidCustomTaskPaneConsumer = {
    0x000C033E, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID kIidRibbonUi = {
    0x000C03A7, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID kIidRibbonControl = {
    0x000C0395, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID kIidComAddIn = {
    0x000C033A, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID kIidCustomTaskPane = {
    0x000C033B, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID kIidCustomTaskPaneEvents = {
    0x000C033C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// Each identifier goes with the struct of the same name below. An identifier and a member order
// that do not match would make calls land in the wrong vtable slot.
inline constexpr IID kIidCtpFactory = {
    0x000C033D, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Connect and remove modes of _IDTExtensibility2.
inline constexpr int kConnectAfterStartup = 0;
// These are the values carried by OnConnection's connectMode argument.
inline constexpr int kConnectStartup = 1;
// The disconnect modes reuse 0 and 1, but they are passed only as removeMode of OnDisconnection, a
// different argument from connectMode.
inline constexpr int kDisconnectHostShutdown = 0;
inline constexpr int kDisconnectUserClosed = 1;

// Dock positions of a custom task pane.
inline constexpr int kDockLeft = 0;
// The dock positions run 0 to 4 and are passed as the int of put_DockPosition and
// get_DockPosition.
inline constexpr int kDockTop = 1;
inline constexpr int kDockRight = 2;
inline constexpr int kDockBottom = 3;
inline constexpr int kDockFloating = 4;

// Members of _CustomTaskPane and its events.
inline constexpr DISPID kCtpTitle = 0;
// The ids follow the order of CustomTaskPane's members, and a property's get and put share one id.
inline constexpr DISPID kCtpApplication = 1;
inline constexpr DISPID kCtpWindow = 2;
inline constexpr DISPID kCtpVisible = 3;
inline constexpr DISPID kCtpContentControl = 4;
inline constexpr DISPID kCtpHeight = 5;
inline constexpr DISPID kCtpWidth = 6;
inline constexpr DISPID kCtpDockPosition = 7;
inline constexpr DISPID kCtpDockPositionRestrict = 8;
inline constexpr DISPID kCtpDelete = 9;
// The event ids start again at 1. They are dispatch ids of the events interface, so sharing values
// with kCtpApplication and kCtpWindow does not clash.
inline constexpr DISPID kCtpVisibleStateChange = 1;
inline constexpr DISPID kCtpDockPositionStateChange = 2;

// COM objects are destroyed through Release, never through an interface pointer.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

struct IDTExtensibility2 : public IDispatch {
    // After IUnknown's three slots and IDispatch's four, OnConnection takes the eighth vtable
    // slot, so the declaration order here is the binary layout.
    virtual HRESULT STDMETHODCALLTYPE OnConnection(IDispatch* application, int connectMode,
                                                   IDispatch* addInInst, SAFEARRAY** custom) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnDisconnection(int removeMode, SAFEARRAY** custom) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnAddInsUpdate(SAFEARRAY** custom) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnStartupComplete(SAFEARRAY** custom) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnBeginShutdown(SAFEARRAY** custom) = 0;
};

struct IRibbonExtensibility : public IDispatch {
    // By COM convention, the add-in allocates the returned XML string and the caller frees it.
    virtual HRESULT STDMETHODCALLTYPE GetCustomUI(BSTR ribbonId, BSTR* ribbonXml) = 0;
};

struct IRibbonUI : public IDispatch {
    // Invalidate refreshes every control, while InvalidateControl refreshes only the one with the
    // given id.
    virtual HRESULT STDMETHODCALLTYPE Invalidate() = 0;
    virtual HRESULT STDMETHODCALLTYPE InvalidateControl(BSTR controlId) = 0;
    virtual HRESULT STDMETHODCALLTYPE InvalidateControlMso(BSTR controlId) = 0;
    virtual HRESULT STDMETHODCALLTYPE ActivateTab(BSTR controlId) = 0;
    virtual HRESULT STDMETHODCALLTYPE ActivateTabMso(BSTR controlId) = 0;
    virtual HRESULT STDMETHODCALLTYPE ActivateTabQ(BSTR controlId, BSTR nameSpace) = 0;
};

struct IRibbonControl : public IDispatch {
    // The get_ members are property getters: each returns an HRESULT and writes its value through
    // the pointer.
    virtual HRESULT STDMETHODCALLTYPE get_Id(BSTR* id) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Context(IDispatch** context) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Tag(BSTR* tag) = 0;
};

struct CustomTaskPane : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE get_Title(BSTR* title) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Application(IDispatch** application) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Window(IDispatch** window) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Visible(VARIANT_BOOL* visible) = 0;
    // A property with both accessors takes two consecutive slots, getter first.
    virtual HRESULT STDMETHODCALLTYPE put_Visible(VARIANT_BOOL visible) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ContentControl(IDispatch** control) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Height(int* height) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Height(int height) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Width(int* width) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Width(int width) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_DockPosition(int* position) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_DockPosition(int position) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_DockPositionRestrict(int* restrict) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_DockPositionRestrict(int restrict) = 0;
    // Delete is the last slot and matches kCtpDelete.
    virtual HRESULT STDMETHODCALLTYPE Delete() = 0;
};

struct ICTPFactory : public IDispatch {
    // parentWindow is passed by value. On success, pane receives the new pane's interface pointer.
    virtual HRESULT STDMETHODCALLTYPE CreateCTP(BSTR progId, BSTR title, VARIANT parentWindow,
                                                CustomTaskPane** pane) = 0;
};

struct ICustomTaskPaneConsumer : public IDispatch {
    // The host calls this to hand its pane factory to the add-in.
    virtual HRESULT STDMETHODCALLTYPE CTPFactoryAvailable(ICTPFactory* factory) = 0;
};

#pragma GCC diagnostic pop

}  // namespace xlsim::office
