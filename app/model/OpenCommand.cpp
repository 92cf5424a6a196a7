/*
 * Runs the Open command through caller-supplied steps, either opening a document or converting an
 * image, and keeps the results in AppState.
 */
#include "OpenCommand.h"

#include "OpenDispatch.h"

OpenOutcome run_open_command(AppState& state, const OpenCommandSteps& steps) {
  if (state.slide_show_active) return OpenOutcome::Ignored;

  int chosen_filter = state.open_filter_index;
  const std::optional<std::string> path = steps.ask_path(state.open_filter_index, chosen_filter);
  if (!path) return OpenOutcome::Cancelled;
  // Remembered only after OK, so cancelling keeps the earlier filter.
  state.open_filter_index = chosen_filter;

  if (choose_open_route(*path) == OpenRoute::OpenDocument)
    return steps.open_document(*path) ? OpenOutcome::Opened : OpenOutcome::OpenFailed;

  if (steps.check_image && !steps.check_image(*path)) return OpenOutcome::ConvertFailed;
  // The old stream is released before the new one is made.
  state.converted_stream.reset();
  state.converted_stream = steps.new_stream();
  if (state.show_type_dialog && !steps.ask_document_type(state.doc_type))
    return OpenOutcome::Cancelled;

  if (!state.converted_stream ||
      !steps.convert_file(*path, *state.converted_stream, state.doc_type))
    return OpenOutcome::ConvertFailed;

  state.converted_source_name = path->c_str();
  // Conversion leaves the stream at its end; rewinding lets the new document read from the start.
  state.converted_stream->seek(0);
  steps.new_document_from_conversion();
  return OpenOutcome::Converted;
}
