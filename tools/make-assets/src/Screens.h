// The ten full-screen pictures, drawn at the back buffer's 1024 by 768.
#pragma once

#include <memory>
#include <string>

#include "Image.h"
#include "Text.h"

namespace assets {

constexpr int kScreenWidth = 1024, kScreenHeight = 768;

// Where the game writes its own text over two of the screens, in its font
// ("Arial" bold, height 40, in blue): the pictures keep these parts plain
// and light.
struct TextArea {
  int left, top, right, bottom;
};
constexpr TextArea kScoreTableArea{300, 170, 675, 670};   // ten rows of name and score
constexpr TextArea kNamePromptArea{300, 225, 800, 275};   // "Please input your name"
constexpr TextArea kNameEntryArea{415, 300, 665, 350};    // the name being typed

struct ScreenFonts {
  std::unique_ptr<Font> regular, bold, title;
  bool Open();  // false when no usable font is installed
};

enum class Screen { Menu, Instructions, Controls, Loading, GetReady, Paused, Exit, GameOver,
                    EnterName, Scores };

Image MakeScreen(Screen screen, ScreenFonts& fonts);

}  // namespace assets
