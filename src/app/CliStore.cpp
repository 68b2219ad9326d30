// geolark-cli view, stats and tree.
#include <cstdio>
#include <string>

#include "app/CliCommon.h"
#include "store/TextForms.h"

namespace geolark::cli {

namespace {

std::string TakeLogFile(Args& args, const char* command) {
  if (args.empty() || args[0].rfind("--", 0) == 0) {
    throw UsageError(std::string("give the nav file: geolark-cli ") + command + " LOG.nav");
  }
  std::string file = args[0];
  args.erase(args.begin());
  return file;
}

void RejectExtra(const Args& args) {
  RejectUnknownOptions(args);
  if (!args.empty()) throw UsageError("unexpected argument \"" + args[0] + "\"");
}

}  // namespace

int CmdView(Args args) {
  if (WantsHelp(args)) {
    std::printf(
        "Usage: geolark-cli view LOG.nav [SELECTION]\n\n"
        "Prints the records of the view, in ascending time order, as nav lines (CR LF).\n\n%s",
        kSelectionHelp);
    return 0;
  }
  const std::string file = TakeLogFile(args, "view");
  const Selection selection = TakeSelection(args);
  RejectExtra(args);
  TdmGeolark dm;
  OpenLog(dm, file, selection);
  std::string out;
  auto& log = dm.CDSGeolark;
  for (std::size_t i = 0; i < log.RecordCount(); ++i) {
    const LogRecord& r = log.ViewRecord(i);
    AppendNavLine(out, r, log.TextsOf(r));
    if (out.size() > (1 << 20)) {
      WriteOut(out);
      out.clear();
    }
  }
  WriteOut(out);
  return 0;
}

int CmdStats(Args args) {
  if (WantsHelp(args)) {
    std::printf(
        "Usage: geolark-cli stats LOG.nav [SELECTION] [--unit metric|imperial|nautical]\n\n"
        "Prints the seven summary figures of the view, one per line, as the summary view shows\n"
        "them (for instance \"Total Distance: 12.35 KMs\"). The unit (default metric) converts\n"
        "the distance and names the units; altitudes and speeds are shown as the log stores them.\n"
        "\n%s",
        kSelectionHelp);
    return 0;
  }
  const std::string file = TakeLogFile(args, "stats");
  const auto unit = TakeOption(args, "--unit");
  const Selection selection = TakeSelection(args);
  RejectExtra(args);
  TdmGeolark dm;
  dm.Settings.MesureUnit = unit ? ParseUnit(*unit) : 0;
  OpenLog(dm, file, selection);
  for (const auto& line : SummaryTexts(dm.Stats, dm.Settings.MesureUnit)) {
    PrintOut("%.*s %s\n", static_cast<int>(line.caption.size()), line.caption.data(),
             line.value.c_str());
  }
  return 0;
}

int CmdTree(Args args) {
  if (WantsHelp(args)) {
    std::printf(
        "Usage: geolark-cli tree LOG.nav\n\n"
        "Prints the journey tree that opening the file builds: \"All\", the logging modes and\n"
        "their journeys (number and start), one node per line, indented two spaces per level.\n"
        "The node that opening selects is marked with \" *\" after its text.\n");
    return 0;
  }
  const std::string file = TakeLogFile(args, "tree");
  RejectExtra(args);
  TdmGeolark dm;
  OpenLog(dm, file, Selection{});
  TJourneyTree tree;
  const TTreeNode* selected = dm.CreateDBTree(tree);
  std::string out;
  tree.ForEach([&](const TTreeNode& node) {
    out.append(static_cast<std::size_t>(node.level) * 2, ' ');
    out.append(DecodeLogText(node.text));
    if (&node == selected) out.append(" *");
    out.push_back('\n');
  });
  WriteOut(out);
  return 0;
}

}  // namespace geolark::cli
