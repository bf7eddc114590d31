// racetest unprotected: answer No, close "Both threads ended", close the result.
#include <string>
#include <vector>

#include "tours.h"

bool RacetestTour(Tour& tour) {
  windriver::Process process = tour.Launch();

  const windriver::WindowView question = tour.Meet(process, "question", {.caption = "Thread Test"});
  tour.Expect(question.ButtonLabels() == std::vector<std::string>{"Yes", "No"},
              "the question to offer Yes and No");
  tour.Press(question, "No");

  const windriver::WindowView ended = tour.Meet(process, "ended");
  tour.Expect(ended.Text() == "Both threads ended", "\"Both threads ended\"");
  tour.Press(ended, "OK");

  const windriver::WindowView result = tour.Meet(process, "result");
  tour.Expect(
      result.Text() == "Thread10 messed up first" || result.Text() == "Thread20 messed up first",
      "the result to name one worker");
  tour.Press(result, "OK");

  return tour.Finish(process, 0);
}
