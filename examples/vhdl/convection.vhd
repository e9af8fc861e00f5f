-- Natural convection from a surface to the ambient air: the heat flow grows
-- a little faster than the temperature difference (exponent 1.25, with a
-- small dt0 that keeps the slope finite at zero difference), and a surface
-- warmer than the air sheds heat better than a cooler one.
library ieee;
use ieee.thermal_systems.all;
use ieee.math_real.all;

entity convection is
  generic (area   : real := 0.01;   -- m^2
           h_up   : real := 1.5;    -- W/(m^2 K^1.25), surface above the air
           h_down : real := 0.7;    -- W/(m^2 K^1.25), surface below the air
           dt0    : real := 0.1);   -- K
  port (terminal surface, air : thermal);
end entity convection;

architecture natural of convection is
  quantity dt across flow through surface to air;
  constant law_exponent : real := 0.125;  -- (dt^2)^0.125 = |dt|^0.25
begin
  if dt > 0.0 use
    flow == h_up * area * dt * (dt * dt + dt0 * dt0) ** law_exponent;
  else
    flow == h_down * area * dt * (dt * dt + dt0 * dt0) ** law_exponent;
  end use;
end architecture natural;
