/*
 * Turns one snapshot of the stage into a plain sentence and into a compact JSON object.
 * encodeStatus copies the snapshot's values into the object and embeds the result of stageSentence
 * as stageText, so the JSON and the callers that want just the sentence share one wording. No
 * state is kept between calls.
 */
#include "src/core/status_codec.h"

#include "src/core/display_names.h"
#include "src/core/settings_codec.h"
#include "src/json/json_writer.h"

namespace vistrel {

namespace {

std::string_view fitWords(bool fullWidth) { return fullWidth ? "to fill the screen's width" : "to fill the screen"; }

// Expects at least one window, which stageSentence checks before calling; 0 and 0 would read "0
// windows resized to fill the screen."
std::string nativeSentence(int fitScreen, int fitWidth) {
  int count = fitScreen + fitWidth;
  if (count == 1) return "A window resized " + std::string(fitWords(fitWidth == 1)) + ".";
  std::string sentence = std::to_string(count) + " windows resized";
  // The goal is named while the windows share one mode: 2 and 0 give "2 windows resized to fill
  // the screen.", but 1 and 2 give just "3 windows resized.", as neither phrase fits all three.
  if (fitScreen == 0 || fitWidth == 0) sentence += " " + std::string(fitWords(fitWidth > 0));
  return sentence + ".";
}

}  // namespace

std::string stageSentence(const StatusInputs& status) {
  std::string sentence;
  if (status.magActive) {
    sentence = "Magnified " + std::string(fitWords(status.fitMode == FitMode::kFitHorizontalWidth));
    if (status.extraZoom > kNeutralZoomLimit) sentence += ", zoom " + zoomNumber(status.extraZoom) + " times";
    if (!(status.config.filter == Filter::kNormal))
      sentence += ", " + filterDisplayName(status.config.filter) + " filter";
    sentence += ".";
  }
  // Not an else branch: a magnified view and resized windows can be reported together, as two
  // sentences with a space between.
  if (status.nativeFitScreen + status.nativeFitWidth > 0) {
    if (!sentence.empty()) sentence += " ";
    sentence += nativeSentence(status.nativeFitScreen, status.nativeFitWidth);
  }
  return sentence.empty() ? "Nothing on stage." : sentence;
}

std::string encodeStatus(const StatusInputs& status) {
  // Keys go out in alphabetical order, inside nativeStaged too; the optional unsavedSettings keeps
  // to it between stageText and version.
  JsonWriter writer(JsonWriter::Style::kCompact);
  writer.beginObject();
  writer.key("arch");
  writer.string("amd64");
  writer.key("checkProblem");
  writer.string(status.checkProblem);
  writer.key("config");
  writeStageConfig(writer, status.config);
  writer.key("extraZoom");
  writer.number(status.extraZoom);
  writer.key("fitMode");
  writer.string(status.fitMode.text());
  writer.key("lastMessage");
  writer.string(status.lastMessage);
  writer.key("magActive");
  writer.boolean(status.magActive);
  writer.key("magReady");
  writer.boolean(status.magReady);
  writer.key("nativeStaged");
  writer.beginObject();
  writer.key("fitHorizontalWidth");
  writer.number(status.nativeFitWidth);
  writer.key("fitScreen");
  writer.number(status.nativeFitScreen);
  writer.endObject();
  writer.key("os");
  writer.string("windows");
  writer.key("stageText");
  writer.string(stageSentence(status));
  // Only while there is one: the reply is otherwise as it always was.
  if (!status.unsavedSettings.empty()) {
    writer.key("unsavedSettings");
    writer.beginArray();
    for (const std::string& name : status.unsavedSettings) writer.string(name);
    writer.endArray();
  }
  writer.key("version");
  writer.string(kVersion);
  writer.endObject();
  std::string body = writer.release();
  body += '\n';
  return body;
}

}  // namespace vistrel
