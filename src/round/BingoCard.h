#pragma once
// BingoCard: one 5x5 card in play. Numbers its squares, knows its patterns, decides
// claims, pays bingos and the blackout, and turns to blackout mode once it has
// scored its allowed number of bingos.
//
// Life: made by the round controller from a card template, set up on its first
// frame (NewCard), destroyed two seconds after the round is cleaned up.
#include <string>
#include <vector>

#include "platform/scene/Components.h"
#include "platform/scene/Node.h"
#include "round/BingoPattern.h"
#include "round/Pickup.h"

namespace Kestrix {

class UIParticleMagnet;

class BingoCardSlot;
class GameBingoButton;

class BingoCard : public Component {
  public:
    static constexpr const char* LOG_TAG = "BingoCard";
    static constexpr const char* FREE_SQUARE = "Slot_N3";

    // Faces of the bingo button: they announce the next claim.
    enum class BingoButtonType { None = -1, Bingo1 = 0, Bingo2 = 1, Bingo3 = 2, Blackout = 3 };

    // Template references.
    Ref<Image> BoardImage;        // phone board
    Ref<Image> BoardImageTablet;  // tablet board
    std::string BlackoutDaubSprite = "daub_blackout";
    Ref<Node> SpotlightEmitter, PickupDropEmitter;
    Ref<GameBingoButton> BingoButtonTablet;

    bool BlackoutMode = false;
    int NumValidDaubs = 0;
    bool IsVisible = true;

    void NewCard();
    void PrepCard();
    bool ClaimBingo(bool recursive);
    BingoPattern* CheckBingo() const;
    static bool CheckBingoPattern(const BingoPattern& pattern);
    void CheckBlackoutMode(int bingoNum);
    int GetNumBingos() const { return static_cast<int>(_claimedBingos.size()); }
    bool IsComplete() const { return _allBingoPatterns.empty(); }
    BingoCardSlot* HasNumber(int number, bool daubed) const;
    BingoCardSlot* Contains(int bingoNumber) const;
    std::vector<BingoCardSlot*> GetOpenSlots(bool withNoPickups, bool ignoreDoubleCoin) const;
    const std::vector<BingoCardSlot*>& GetAllCardSlots() const { return _allBingoCardslots; }
    int GetNumValidDaubs() const;
    void Show(bool isVisible);
    void UpdateBingoButton();
    BingoButtonType GetBingoButtonType() const { return _bingoButtonType; }
    void InstantBingo(int includedBingoNumber);
    void AddPickup(Pickup::PickupType type, BingoCardSlot* slot, bool animate);
    void AddItems();
    // Marks `num` if it lies undaubed on the card; false when it does not.
    bool SpotlightNumber(int num);
    void ClearSpotlightNumbers();
    // Starts or stops (and resets) the card's spotlight particles.
    void SetSpotlightParticles(bool running);
    // The magnet that steers the spotlight's sparks to the marked square, if any.
    UIParticleMagnet* SpotlightMagnet() const;
    void DaubRandom(int count);

    const std::vector<BingoPattern*>& Patterns() const { return _allBingoPatterns; }
    const std::vector<BingoPattern*>& ClaimedBingos() const { return _claimedBingos; }
    int MaxBingos() const { return _maxBingos; }
    const std::string& ArtPrefix() const { return _artPrefix; }

    // The seed of the process-wide generator, 0 until the first card is made.
    static int BingoCardRNGSeed() { return _bingoCardRNGSeed; }
    static void ResetRNGSeed() { _bingoCardRNGSeed = 0; }

  protected:
    void Awake() override;
    void Start() override { NewCard(); }

  private:
    void LandSpotlightParticles();
    void LoadBoardPicture(const std::string& name, bool final);
    Image* ActiveBoard() const;

    std::vector<BingoCardSlot*> _allBingoCardslots;
    std::vector<BingoPattern*> _allBingoPatterns;
    std::vector<BingoPattern*> _claimedBingos;
    int _maxBingos = 3;
    BingoButtonType _bingoButtonType = BingoButtonType::Bingo1;
    std::string _artPrefix;
    static inline int _bingoCardRNGSeed = 0;
};

}  // namespace Kestrix
