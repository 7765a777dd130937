#include "src/os/win32/win32_ui_automation.h"

#include <windows.h>

#include <algorithm>

#include "src/os/win32/uia_interfaces.h"
#include "src/os/win32/win32_calls.h"
#include "src/os/win32/win32_owners.h"

namespace vistrel::win32 {
namespace {

// How long UI Automation waits for the element's program before it gives
// up with UIA_E_TIMEOUT. Its own defaults are 2 s to connect and 20 s for a
// request (IUIAutomation2::put_ConnectionTimeout, put_TransactionTimeout);
// a person waiting for words should not wait 20 s.
constexpr DWORD kConnectionTimeoutMs = 1500;
constexpr DWORD kTransactionTimeoutMs = 2000;
// How far up the tree the text of a point is looked for: the element at a
// point may be a run of text inside the document that has the TextPattern.
constexpr int kTextAncestors = 3;

struct Procs {
  decltype(&::CoCreateInstance) create;
  decltype(&::SysFreeString) freeString;
  decltype(&::VariantClear) clearVariant;
  bool ready() const { return create && freeString && clearVariant; }
};

const Procs& procs() {
  static const Procs found{procedure<decltype(&::CoCreateInstance)>(SystemDll::kOle32, "CoCreateInstance"),
                           procedure<decltype(&::SysFreeString)>(SystemDll::kOleaut32, "SysFreeString"),
                           procedure<decltype(&::VariantClear)>(SystemDll::kOleaut32, "VariantClear")};
  return found;
}

// Calls a method past the end of the declared table: IUIAutomation2's
// timeouts (uia_interfaces.h).
void putTimeout(IUnknown* automation2, int method, DWORD milliseconds) {
  using PutFn = HRESULT(STDMETHODCALLTYPE*)(IUnknown*, DWORD);
  PutFn put = (*reinterpret_cast<PutFn* const*>(automation2))[method];
  put(automation2, milliseconds);
}

// CUIAutomation8 (Windows 8 and later) where it is, for its timeouts;
// CUIAutomation otherwise.
ComPtr<uia::Automation> makeAutomation() {
  ComPtr<uia::Automation> automation;
  void* made = nullptr;
  if (SUCCEEDED(
          procs().create(uia::kClsidCUIAutomation8, nullptr, CLSCTX_INPROC_SERVER, uia::kIidIUIAutomation2, &made)) &&
      made) {
    automation.reset(static_cast<uia::Automation*>(made));
    putTimeout(automation.get(), uia::Automation2Tail::kPutConnectionTimeout, kConnectionTimeoutMs);
    putTimeout(automation.get(), uia::Automation2Tail::kPutTransactionTimeout, kTransactionTimeoutMs);
    return automation;
  }
  made = nullptr;
  if (SUCCEEDED(
          procs().create(uia::kClsidCUIAutomation, nullptr, CLSCTX_INPROC_SERVER, uia::kIidIUIAutomation, &made)) &&
      made) {
    automation.reset(static_cast<uia::Automation*>(made));
  }
  return automation;
}

std::u16string bstrText(BSTR text, std::int32_t limit) {
  if (!text) return {};
  std::size_t length = std::min<std::size_t>(::SysStringLen(text), static_cast<std::size_t>(std::max(limit, 0)));
  return std::u16string(reinterpret_cast<const char16_t*>(text), length);
}

std::u16string rangeText(uia::TextRange* range, std::int32_t limit) {
  UniqueBstr text(procs().freeString);
  if (FAILED(range->GetText(limit, text.put()))) return {};
  return bstrText(text.get(), limit);
}

// From the start of the word at the range to the end of `unit` (a line or
// a paragraph).
std::u16string textFromWord(uia::TextRange* word, int unit, std::int32_t limit) {
  ComPtr<uia::TextRange> enclosing;
  if (FAILED(word->Clone(enclosing.put())) || !enclosing) return {};
  if (FAILED(enclosing->ExpandToEnclosingUnit(unit))) return {};
  if (FAILED(enclosing->MoveEndpointByRange(uia::kEndpointStart, word, uia::kEndpointStart))) return {};
  return rangeText(enclosing.get(), limit);
}

template <typename Pattern>
ComPtr<Pattern> cachedPattern(uia::Element* element, int patternId, const IID& iid) {
  void* pattern = nullptr;
  if (FAILED(element->GetCachedPatternAs(patternId, iid, &pattern))) pattern = nullptr;
  return ComPtr<Pattern>(static_cast<Pattern*>(pattern));
}

std::u16string cachedString(uia::Element* element, int propertyId, std::int32_t limit) {
  UniqueVariant value(procs().clearVariant);
  if (FAILED(element->GetCachedPropertyValue(propertyId, value.put())) || value.get().vt != VT_BSTR) return {};
  return bstrText(value.get().bstrVal, limit);
}

bool cachedIsPassword(uia::Element* element) {
  UniqueVariant value(procs().clearVariant);
  if (FAILED(element->GetCachedPropertyValue(uia::kIsPasswordPropertyId, value.put()))) return false;
  return value.get().vt == VT_BOOL && value.get().boolVal != VARIANT_FALSE;
}

// The text pattern of the element or of its nearest ancestor that has one.
ComPtr<uia::TextPattern> textPatternNear(uia::Automation* automation, uia::CacheRequest* cache, uia::Element* start) {
  if (auto pattern = cachedPattern<uia::TextPattern>(start, uia::kTextPatternId, uia::kIidTextPattern)) return pattern;
  ComPtr<uia::TreeWalker> walker;
  if (FAILED(automation->get_ControlViewWalker(walker.put())) || !walker) return {};
  ComPtr<uia::Element> ancestor;
  uia::Element* current = start;
  for (int level = 0; level < kTextAncestors; ++level) {
    ComPtr<uia::Element> parent;
    if (FAILED(walker->GetParentElementBuildCache(current, cache, parent.put())) || !parent) break;
    ancestor = std::move(parent);
    current = ancestor.get();
    if (auto pattern = cachedPattern<uia::TextPattern>(current, uia::kTextPatternId, uia::kIidTextPattern)) {
      return pattern;
    }
  }
  return {};
}

void readTextAt(uia::TextPattern* text, point at, std::int32_t limit, AccessibleReading* reading) {
  ComPtr<uia::TextRange> word;
  if (FAILED(text->RangeFromPoint(POINT{at.X, at.Y}, word.put())) || !word) return;
  if (FAILED(word->ExpandToEnclosingUnit(uia::kTextUnitWord))) return;
  reading->paragraph = textFromWord(word.get(), uia::kTextUnitParagraph, limit);
  if (reading->paragraph.empty()) reading->line = textFromWord(word.get(), uia::kTextUnitLine, limit);
}

void readSelection(uia::TextPattern* text, std::int32_t limit, AccessibleReading* reading) {
  ComPtr<uia::TextRangeArray> ranges;
  int count = 0;
  if (FAILED(text->GetSelection(ranges.put())) || !ranges || FAILED(ranges->get_Length(&count))) return;
  for (int i = 0; i < count && reading->selection.size() < static_cast<std::size_t>(limit); ++i) {
    ComPtr<uia::TextRange> range;
    if (FAILED(ranges->GetElement(i, range.put())) || !range) continue;
    if (!reading->selection.empty()) reading->selection += u' ';
    reading->selection += rangeText(range.get(), limit - static_cast<std::int32_t>(reading->selection.size()));
  }
  if (reading->selection.size() > static_cast<std::size_t>(limit)) reading->selection.resize(limit);
}

}  // namespace

bool readUiAutomation(AccessibleRead what, point at, std::int32_t limit, AccessibleReading* reading) {
  if (!procs().ready()) return false;
  ComPtr<uia::Automation> automation = makeAutomation();
  ComPtr<uia::CacheRequest> cache;
  if (!automation || FAILED(automation->CreateCacheRequest(cache.put())) || !cache) return false;
  // One round trip to the element's program brings every property and
  // pattern asked for below ("Caching UI Automation Properties and Control
  // Patterns").
  for (int property : {uia::kNamePropertyId, uia::kLocalizedControlTypePropertyId, uia::kIsPasswordPropertyId}) {
    cache->AddProperty(property);
  }
  cache->AddPattern(uia::kTextPatternId);
  cache->AddPattern(uia::kValuePatternId);

  ComPtr<uia::Element> element;
  HRESULT found = what == AccessibleRead::kSelection
                      ? automation->GetFocusedElementBuildCache(cache.get(), element.put())
                      : automation->ElementFromPointBuildCache(POINT{at.X, at.Y}, cache.get(), element.put());
  if (FAILED(found) || !element) return false;
  reading->found = true;
  reading->name = cachedString(element.get(), uia::kNamePropertyId, limit);
  reading->controlType = cachedString(element.get(), uia::kLocalizedControlTypePropertyId, limit);
  // A password box's text is never read, whatever its provider would give.
  if (what == AccessibleRead::kElement || cachedIsPassword(element.get())) return true;

  ComPtr<uia::TextPattern> text = textPatternNear(automation.get(), cache.get(), element.get());
  if (what == AccessibleRead::kSelection) {
    if (text) readSelection(text.get(), limit, reading);
    return true;
  }
  if (text) readTextAt(text.get(), at, limit, reading);
  if (auto value = cachedPattern<uia::ValuePattern>(element.get(), uia::kValuePatternId, uia::kIidValuePattern)) {
    UniqueBstr current(procs().freeString);
    if (SUCCEEDED(value->get_CurrentValue(current.put()))) reading->value = bstrText(current.get(), limit);
  }
  return true;
}

}  // namespace vistrel::win32
