-- A junction diode: the exponential law and a junction capacitance, whose
-- charge the host integrates in a transient.
library ieee;
use ieee.electrical_systems.all;
use ieee.math_real.all;

entity diode is
  generic (isat : real := 1.0e-14;    -- A
           n    : real := 1.0;
           vt   : real := 0.025852;   -- V, kT/q at 300 K
           cj   : real := 2.0e-12);   -- F
  port (terminal anode, cathode : electrical);
end entity diode;

architecture junction of diode is
  quantity v across i through anode to cathode;
begin
  i == isat * (exp(v / (n * vt)) - 1.0) + (cj * v)'dot;
end architecture junction;
