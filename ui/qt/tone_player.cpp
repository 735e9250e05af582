#include "ui/qt/tone_player.h"

#include <QApplication>

#include "ui/qt/tone_synth.h"

#ifdef ORV_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

namespace orv::ui::qt {

namespace {

#ifdef ORV_HAVE_ALSA
void silentAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

snd_pcm_t* openDevice()
{
  snd_lib_error_set_handler(&silentAlsaErrors);
  snd_pcm_t* pcm = nullptr;
  if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0)
    return nullptr;
  if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1,
                         TonePlayer::kSampleRate, 1, 100000) < 0) {
    snd_pcm_close(pcm);
    return nullptr;
  }
  return pcm;
}
#endif

}  // namespace

TonePlayer::TonePlayer(bool allowAudio) : allowAudio_(allowAudio) {}

TonePlayer::~TonePlayer()
{
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    queue_.clear();
  }
  wake_.notify_all();
  if (worker_.joinable())
    worker_.join();
}

bool TonePlayer::hasAudio()
{
  if (!hasAudio_) {
    bool ok = false;
#ifdef ORV_HAVE_ALSA
    if (allowAudio_) {
      if (snd_pcm_t* pcm = openDevice()) {
        snd_pcm_close(pcm);
        ok = true;
      }
    }
#endif
    hasAudio_ = ok;
  }
  return *hasAudio_;
}

void TonePlayer::play(const std::vector<std::pair<int, int>>& hzAndMs)
{
  if (hzAndMs.empty())
    return;
  if (!hasAudio()) {
    QApplication::beep();
    return;
  }
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(synthesizeTones(hzAndMs, kSampleRate));
    if (!worker_.joinable())
      worker_ = std::thread([this] { run(); });
  }
  wake_.notify_one();
}

void TonePlayer::run()
{
  for (;;) {
    std::vector<std::int16_t> samples;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (stopping_)
        return;
      samples = std::move(queue_.front());
      queue_.pop_front();
    }
    writeSamples(samples);
  }
}

bool TonePlayer::writeSamples(const std::vector<std::int16_t>& samples)
{
#ifdef ORV_HAVE_ALSA
  snd_pcm_t* pcm = openDevice();
  if (!pcm)
    return false;
  constexpr snd_pcm_uframes_t kChunk = kSampleRate / 50;  // 20 ms, so a stop is noticed quickly
  snd_pcm_uframes_t done = 0;
  while (done < samples.size()) {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) break;
    }
    const snd_pcm_uframes_t n = std::min<snd_pcm_uframes_t>(kChunk, samples.size() - done);
    snd_pcm_sframes_t w = snd_pcm_writei(pcm, samples.data() + done, n);
    if (w < 0)
      w = snd_pcm_recover(pcm, static_cast<int>(w), 1);
    if (w < 0)
      break;
    done += static_cast<snd_pcm_uframes_t>(w);
  }
  bool stop;
  {
    std::lock_guard lock(mutex_);
    stop = stopping_;
  }
  if (stop)
    snd_pcm_drop(pcm);
  else
    snd_pcm_drain(pcm);
  snd_pcm_close(pcm);
  return done == samples.size();
#else
  (void)samples;
  return false;
#endif
}

}  // namespace orv::ui::qt
