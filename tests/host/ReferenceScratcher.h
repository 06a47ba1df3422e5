#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

// A plain model of what the instrument plays, written from its formulas and sharing no code with
// it, so the hosting tests can check the built plug-in's output sample by sample:
// - a window of time x rate samples of the sample, centred on frame trunc(start x length), with
//   zeros where the window reaches past either end of the sample and linear fades of
//   trunc(rate / 1000) samples at both of its ends;
// - controller 1 value v (0..127) sets the target read position v / 127 x window + 1e-6;
// - the read position follows the target through eight one-pole stages,
//   s := s x speed + x x (1 - speed), each feeding the next;
// - position p is read between window samples trunc(p + 1) and trunc(p + 1) + 1 by four-point
//   Catmull-Rom interpolation, the indices wrapping around the window; the window's first channel
//   feeds the first output (a one-channel window feeds both);
// - both outputs pass a 40 Hz high-pass and then a 20 kHz low-pass biquad (the cookbook's forms,
//   Q = 1) at the host rate, from the first sample on.
class ReferenceScratcher
{
public:
    struct Settings
    {
        double startPosition;  // 0..1 of the sample
        double timeSeconds;    // window length
        double speed;          // smoothing coefficient of every stage
        double sampleRate;     // the host's
    };

    // channels: the sample, one or two channels of the same length.
    ReferenceScratcher (const std::vector<std::vector<float>>& channels, const Settings& s)
        : speed (s.speed),
          windowLength (s.timeSeconds * s.sampleRate),
          highPass (true, 40.0, s.sampleRate),
          lowPass (false, 20000.0, s.sampleRate)
    {
        const int length = (int) windowLength;
        const int frames = (int) channels.front().size();
        const int centre = (int) (s.startPosition * frames);
        const int half = (int) (windowLength * 0.5);
        const int dest = std::max (half - centre, 0);
        const int src = std::max (centre - half, 0);
        const int count = std::min (length - dest, frames - src);
        const int fade = std::min ((int) s.sampleRate / 1000, length);

        for (size_t ch = 0; ch < std::min<size_t> (2, channels.size()); ++ch)
        {
            std::vector<float> w ((size_t) length, 0.0f);
            for (int i = 0; i < count; ++i)
                w[(size_t) (dest + i)] = channels[ch][(size_t) (src + i)];
            for (int i = 0; i < fade; ++i)
            {
                w[(size_t) i] *= (float) i / (float) fade;
                w[(size_t) (length - fade + i)] *= 1.0f - (float) i / (float) fade;
            }
            window.push_back (std::move (w));
        }
    }

    // A controller 1 message with value 0..127.
    void setController (int value) { target = value / 127.0 * windowLength + 1.0e-6; }

    void render (int frames, float* first, float* second)
    {
        for (int i = 0; i < frames; ++i)
        {
            double x = target;
            for (auto& s : stages)
            {
                s = s * speed + x * (1.0 - speed);
                x = s;
            }

            double frame[2] = { (float) read (window.front(), x), (float) read (window.back(), x) };
            highPass.process (frame);
            lowPass.process (frame);
            first[i] = (float) frame[0];
            second[i] = (float) frame[1];
        }
    }

private:
    static double read (const std::vector<float>& w, double position)
    {
        const int length = (int) w.size();
        const int n = (int) (position + 1.0);
        const double t = position + 1.0 - n;
        auto at = [&] (int k) { return (double) w[(size_t) (((n - 1 + k) % length + length) % length)]; };
        const double y0 = at (0), y1 = at (1), y2 = at (2), y3 = at (3);
        return y1 + 0.5 * t * ((y2 - y0) + t * (2.0 * y0 - 5.0 * y1 + 4.0 * y2 - y3 + t * (3.0 * (y1 - y2) + y3 - y0)));
    }

    // One cookbook section on both channels, Direct Form I.
    class Section
    {
    public:
        Section (bool isHighPass, double frequency, double sampleRate)
            : high (isHighPass)
        {
            coefficients (angular (frequency, sampleRate), k);
        }

        void process (double* frame)
        {
            for (int ch = 0; ch < 2; ++ch)
            {
                const double x = frame[ch];
                const double y = k[0] * x + k[1] * x1[ch] + k[2] * x2[ch] - k[3] * y1[ch] - k[4] * y2[ch];
                x2[ch] = x1[ch];
                x1[ch] = x;
                y2[ch] = y1[ch];
                y1[ch] = y;
                frame[ch] = y;
            }
        }

    private:
        // Frequencies above 0.49 of the rate are held there.
        static double angular (double frequency, double sampleRate)
        {
            return 2.0 * M_PI * std::min (frequency, 0.49 * sampleRate) / sampleRate;
        }

        // b0, b1, b2, a1, a2, all divided by a0.
        void coefficients (double w, double* out) const
        {
            const double cs = std::cos (w);
            const double alpha = std::sin (w) / 2.0;
            const double a0 = 1.0 + alpha;
            const double b0 = (high ? 1.0 + cs : 1.0 - cs) / 2.0;
            out[0] = b0 / a0;
            out[1] = (high ? -2.0 * b0 : 2.0 * b0) / a0;
            out[2] = b0 / a0;
            out[3] = -2.0 * cs / a0;
            out[4] = (1.0 - alpha) / a0;
        }

        bool high;
        double k[5];
        double x1[2] {}, x2[2] {}, y1[2] {}, y2[2] {};
    };

    double speed;
    double windowLength;
    double target = 1.0e-6;
    double stages[8] {};
    std::vector<std::vector<float>> window;
    Section highPass, lowPass;
};
