-- Radiative heat exchange between two grey surfaces at the temperatures of
-- p and m, in kelvin: the VHDL-AMS source of the hand-written model in
-- examples/compiled_model, with the same name and interface.
library ieee;
use ieee.thermal_systems.all;
use ieee.fundamental_constants.all;

entity radiation_exchange is
  generic (eps  : real := 1.0;   -- emissivity
           area : real);         -- m^2
  port (terminal p, m : thermal);
end entity radiation_exchange;

architecture grey of radiation_exchange is
  quantity tp across p;
  quantity tm across m;
  quantity flow through p to m;
begin
  flow == phys_sigma * eps * area * (tp ** 4 - tm ** 4);
end architecture grey;
