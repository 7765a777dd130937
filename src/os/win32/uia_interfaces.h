// The few UI Automation client interfaces the reader calls, declared here
// because the cross compiler's headers lack them. A COM interface is its
// table of methods in declaration order, so each interface lists every
// method up to the last one called, unused ones as placeholders named by
// their place in the table (IUnknown's three come first). The order is the
// one uiautomationclient.h gives on Windows; the identifiers are those of
// "UIAutomationClient.h" on learn.microsoft.com.
#pragma once

#include <oaidl.h>
#include <windows.h>

namespace vistrel::win32::uia {

// An unused method: it only keeps the following ones in their places.
#define VISTREL_UIA_SLOT(n) virtual void STDMETHODCALLTYPE slot##n() = 0

inline constexpr CLSID kClsidCUIAutomation = {
    0xff48dba4, 0x60ef, 0x4201, {0xaa, 0x87, 0x54, 0x10, 0x3e, 0xef, 0x59, 0x4e}};
inline constexpr CLSID kClsidCUIAutomation8 = {
    0xe22ad333, 0xb25f, 0x460c, {0x83, 0xd0, 0x05, 0x81, 0x10, 0x73, 0x95, 0xc9}};
inline constexpr IID kIidIUIAutomation = {0x30cbe57d, 0xd9d0, 0x452a, {0xab, 0x13, 0x7a, 0xc5, 0xac, 0x48, 0x25, 0xee}};
inline constexpr IID kIidIUIAutomation2 = {
    0x34723aff, 0x0c9d, 0x49d0, {0x98, 0x96, 0x7a, 0xb5, 0x2d, 0xf8, 0xcd, 0x8a}};
inline constexpr IID kIidTextPattern = {0x32eba289, 0x3583, 0x42c9, {0x9c, 0x59, 0x3b, 0x6d, 0x9a, 0x1e, 0x9b, 0x6a}};
inline constexpr IID kIidValuePattern = {0xa94cd8b1, 0x0844, 0x4cd6, {0x9d, 0x2d, 0x64, 0x05, 0x37, 0xab, 0x39, 0xe9}};

// Pattern and property identifiers ("Automation Element Property IDs",
// "Control Pattern Identifiers").
inline constexpr int kValuePatternId = 10002;
inline constexpr int kTextPatternId = 10014;
inline constexpr int kLocalizedControlTypePropertyId = 30004;
inline constexpr int kNamePropertyId = 30005;
inline constexpr int kIsPasswordPropertyId = 30019;

// TextUnit and TextPatternRangeEndpoint.
inline constexpr int kTextUnitWord = 2;
inline constexpr int kTextUnitLine = 3;
inline constexpr int kTextUnitParagraph = 4;
inline constexpr int kEndpointStart = 0;

struct CacheRequest : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE AddProperty(int propertyId) = 0;  // 3
  virtual HRESULT STDMETHODCALLTYPE AddPattern(int patternId) = 0;    // 4
};

struct Element : IUnknown {
  VISTREL_UIA_SLOT(3);
  VISTREL_UIA_SLOT(4);
  VISTREL_UIA_SLOT(5);
  VISTREL_UIA_SLOT(6);
  VISTREL_UIA_SLOT(7);
  VISTREL_UIA_SLOT(8);
  VISTREL_UIA_SLOT(9);
  VISTREL_UIA_SLOT(10);
  VISTREL_UIA_SLOT(11);
  virtual HRESULT STDMETHODCALLTYPE GetCachedPropertyValue(int propertyId, VARIANT* value) = 0;  // 12
  VISTREL_UIA_SLOT(13);
  VISTREL_UIA_SLOT(14);
  virtual HRESULT STDMETHODCALLTYPE GetCachedPatternAs(int patternId, REFIID iid, void** pattern) = 0;  // 15
};

struct TreeWalker : IUnknown {
  VISTREL_UIA_SLOT(3);
  VISTREL_UIA_SLOT(4);
  VISTREL_UIA_SLOT(5);
  VISTREL_UIA_SLOT(6);
  VISTREL_UIA_SLOT(7);
  VISTREL_UIA_SLOT(8);
  virtual HRESULT STDMETHODCALLTYPE GetParentElementBuildCache(Element* element, CacheRequest* cache,
                                                               Element** parent) = 0;  // 9
};

struct TextRange : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Clone(TextRange** clone) = 0;  // 3
  VISTREL_UIA_SLOT(4);
  VISTREL_UIA_SLOT(5);
  virtual HRESULT STDMETHODCALLTYPE ExpandToEnclosingUnit(int unit) = 0;  // 6
  VISTREL_UIA_SLOT(7);
  VISTREL_UIA_SLOT(8);
  VISTREL_UIA_SLOT(9);
  VISTREL_UIA_SLOT(10);
  VISTREL_UIA_SLOT(11);
  virtual HRESULT STDMETHODCALLTYPE GetText(int maxLength, BSTR* text) = 0;  // 12
  VISTREL_UIA_SLOT(13);
  VISTREL_UIA_SLOT(14);
  virtual HRESULT STDMETHODCALLTYPE MoveEndpointByRange(int endpoint, TextRange* range, int targetEndpoint) = 0;  // 15
};

struct TextRangeArray : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_Length(int* length) = 0;                   // 3
  virtual HRESULT STDMETHODCALLTYPE GetElement(int index, TextRange** range) = 0;  // 4
};

struct TextPattern : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE RangeFromPoint(POINT at, TextRange** range) = 0;  // 3
  VISTREL_UIA_SLOT(4);
  virtual HRESULT STDMETHODCALLTYPE GetSelection(TextRangeArray** ranges) = 0;  // 5
};

struct ValuePattern : IUnknown {
  VISTREL_UIA_SLOT(3);
  virtual HRESULT STDMETHODCALLTYPE get_CurrentValue(BSTR* value) = 0;  // 4
};

struct Automation : IUnknown {
  VISTREL_UIA_SLOT(3);
  VISTREL_UIA_SLOT(4);
  VISTREL_UIA_SLOT(5);
  VISTREL_UIA_SLOT(6);
  VISTREL_UIA_SLOT(7);
  VISTREL_UIA_SLOT(8);
  VISTREL_UIA_SLOT(9);
  VISTREL_UIA_SLOT(10);
  virtual HRESULT STDMETHODCALLTYPE ElementFromPointBuildCache(POINT at, CacheRequest* cache,
                                                               Element** element) = 0;                        // 11
  virtual HRESULT STDMETHODCALLTYPE GetFocusedElementBuildCache(CacheRequest* cache, Element** element) = 0;  // 12
  VISTREL_UIA_SLOT(13);
  virtual HRESULT STDMETHODCALLTYPE get_ControlViewWalker(TreeWalker** walker) = 0;  // 14
  VISTREL_UIA_SLOT(15);
  VISTREL_UIA_SLOT(16);
  VISTREL_UIA_SLOT(17);
  VISTREL_UIA_SLOT(18);
  VISTREL_UIA_SLOT(19);
  virtual HRESULT STDMETHODCALLTYPE CreateCacheRequest(CacheRequest** cache) = 0;  // 20
};

// IUIAutomation2 adds its methods after IUIAutomation's 58 (3 to 57).
inline constexpr int kIUIAutomationMethods = 58;
struct Automation2Tail {
  // put_ConnectionTimeout and put_TransactionTimeout, at 58 + 3 and 58 + 5.
  static constexpr int kPutConnectionTimeout = kIUIAutomationMethods + 3;
  static constexpr int kPutTransactionTimeout = kIUIAutomationMethods + 5;
};

#undef VISTREL_UIA_SLOT

}  // namespace vistrel::win32::uia
