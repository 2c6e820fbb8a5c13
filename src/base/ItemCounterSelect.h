#pragma once
// ItemCounterSelect: the kinds of the header's item counters (chips, coins, power-ups), as
// the round refreshes them and the menus open the shop for them. GameController names it
// GameController::ItemCounterSelect.

namespace Kestrix {

// Kinds of the header counters refreshed through GameController::UpdateUI.
enum class ItemCounterSelect { Chips = 0, Coins = 1, Powers = 2 };

}  // namespace Kestrix
